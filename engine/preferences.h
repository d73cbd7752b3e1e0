#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// Key-value preference store kept in one JSON file, written atomically.
// An empty path keeps everything in memory.
//
// The file is one JSON object; each member's JSON type gives the entry's type
// (integer, float or string). A key holds one value: setting it with another
// type replaces the old one, and reading it as another type gives the default.
class Preferences {
 public:
  // Steps of a save, named to a fault hook.
  enum class SaveStep { CreateFolder, OpenTemp, Write, Sync, Rename };
  // Returns true to make that step fail (tests simulate failing disks with it).
  using FaultHook = std::function<bool(SaveStep)>;

  // Loads the file. Missing: empty store. Unreadable or corrupt: the file is moved
  // to "<file>.bad", one warning is logged and the store starts empty. Earlier copies are
  // kept as "<file>.bad.1" to ".bad.3" (newest first).
  explicit Preferences(std::filesystem::path file);

  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  // Keys that are not valid UTF-8 are refused with a warning.
  void SetInt(std::string_view key, int value);
  // Non-finite values are refused with a warning (JSON cannot hold them).
  void SetFloat(std::string_view key, float value);
  // Ill-formed UTF-8 in the value is stored as U+FFFD, with a warning.
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the file when something changed since the last load or save: a temp file in
  // the same folder, flushed and synced, then renamed over the file. The folder is
  // created when missing. Returns false and logs an error on failure; the previous file
  // is left as it was. Always true for a memory-only store.
  bool Save();

  const std::filesystem::path& File() const { return file_; }
  void SetFaultHook(FaultHook hook) { faultHook_ = std::move(hook); }

 private:
  using Value = std::variant<int, float, std::string>;

  void Load();
  void MoveAside(const std::string& reason);
  bool CheckKey(std::string_view key) const;
  void Put(std::string_view key, Value value);
  bool Fails(SaveStep step) const { return faultHook_ && faultHook_(step); }
  std::string Serialize() const;

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
  FaultHook faultHook_;
};

}  // namespace engine
