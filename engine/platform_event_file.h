#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// The analytics and social stand-ins' events as a JSON-lines file a tester can read: one
// object a line, {"time": "2025-01-31T12:00:00.250Z", "event": "...", ...fields}, appended and
// flushed line by line. Past `maxBytes` the file moves to "<file>.1" (replacing an older one)
// and a new file starts, so a long run does not fill the disk.
class EventFile {
 public:
  static constexpr uintmax_t kMaxBytes = 8u * 1024 * 1024;

  explicit EventFile(std::filesystem::path file, uintmax_t maxBytes = kMaxBytes);
  EventFile(const EventFile&) = delete;
  EventFile& operator=(const EventFile&) = delete;

  // `fields` is an object; its members follow "time" and "event".
  void Write(std::string_view event, const nlohmann::ordered_json& fields,
             std::chrono::system_clock::time_point now);
  const std::filesystem::path& Path() const { return file_; }
  // False once a write failed (logged once).
  bool Ok() const { return !failed_; }

  // "2025-01-31T12:00:00.250Z".
  static std::string FormatTime(std::chrono::system_clock::time_point t);

 private:
  bool Open();
  void Fail(const std::string& why);

  std::filesystem::path file_;
  std::ofstream out_;
  uintmax_t maxBytes_;
  uintmax_t bytes_ = 0;
  bool failed_ = false;
};

}  // namespace engine
