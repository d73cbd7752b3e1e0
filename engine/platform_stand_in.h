#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class EventFile;

// Base of the phone-SDK stand-ins: every call is logged ("[Tag] call") and
// kept in a record that tests read.
class PlatformStandIn {
 public:
  explicit PlatformStandIn(std::string tag) : tag_(std::move(tag)) {}
  PlatformStandIn(const PlatformStandIn&) = delete;
  PlatformStandIn& operator=(const PlatformStandIn&) = delete;
  virtual ~PlatformStandIn() = default;

  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // Calls equal to `call`, or starting with it followed by a space.
  size_t CallCount(std::string_view call) const;
  bool WasCalled(std::string_view call) const { return CallCount(call) > 0; }

  // Where the stand-ins that report events (analytics, social) also write them; none: nowhere.
  void SetEventFile(std::shared_ptr<EventFile> file) { eventFile_ = std::move(file); }

 protected:
  // Keeps the call and, unless log is false, writes it to the App's log.
  void Record(std::string call, bool log = true);
  const std::string& Tag() const { return tag_; }
  // Writes one event line to the event file, if one is set, at the current App's UTC time.
  void Emit(std::string_view event, const nlohmann::ordered_json& fields);

 private:
  static constexpr size_t kMaxCalls = 4096;
  std::string tag_;
  std::vector<std::string> calls_;
  std::shared_ptr<EventFile> eventFile_;
};

}  // namespace engine
