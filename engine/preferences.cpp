/*
 * Reads a JSON object into a sorted in-memory map once, at construction, and writes it back only
 * when Save is called. Setters and deletes change the map and raise a dirty flag. Save returns
 * early while that flag is down and lowers it only after the rename has succeeded, so the next
 * call retries a failed save. A file that cannot be used is renamed out of the way if possible,
 * and the store carries on empty.
 */
#include "engine/preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "engine/json_util.h"
#include "engine/log.h"
#include "engine/text.h"

namespace engine {

namespace {

// Larger files are not preferences we wrote.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

const char* StepName(Preferences::SaveStep step) {
  switch (step) {
    case Preferences::SaveStep::CreateFolder:
      return "create folder";
    case Preferences::SaveStep::OpenTemp:
      return "open temp file";
    case Preferences::SaveStep::Write:
      return "write";
    case Preferences::SaveStep::Sync:
      return "sync";
    case Preferences::SaveStep::Rename:
      return "rename";
  }
  return "?";
}

// One write may take only part of the data, so the loop drops what was accepted and goes on with
// the rest. A call interrupted by a signal is repeated. On false, errno still holds the cause,
// which Save puts in its log line.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
  Load();
}

void Preferences::Load() {
  if (file_.empty()) return;
  std::error_code ec;
  auto status = std::filesystem::status(file_, ec);
  if (!std::filesystem::exists(status)) return;
  if (!std::filesystem::is_regular_file(status)) {
    MoveAside("not a regular file");
    return;
  }
  // The size is checked before the buffer is allocated, so an oversized file never costs its own
  // size in memory.
  std::uintmax_t size = std::filesystem::file_size(file_, ec);
  if (ec || size > kMaxFileBytes) {
    MoveAside(ec ? "size unknown" : "too large");
    return;
  }
  std::string text(static_cast<size_t>(size), '\0');
  std::ifstream in(file_, std::ios::binary);
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    MoveAside("could not be read");
    return;
  }
  std::string error;
  std::optional<nlohmann::json> doc = ParseJson(text, &error);
  if (!doc) {
    MoveAside("not JSON: " + error);
    return;
  }
  if (!doc->is_object()) {
    MoveAside("not a JSON object");
    return;
  }
  for (const auto& [key, v] : doc->items()) {
    // The JSON parser marks non-negative integers as unsigned, so 7 takes the next branch and only
    // negative numbers such as -7 are handled here. An integer outside int, such as 3000000000,
    // falls through to the warning; it stays in the file until the next write, which leaves it
    // out.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
      int64_t i = v.get<int64_t>();
      if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) {
        values_.insert_or_assign(key, static_cast<int>(i));
        continue;
      }
    } else if (v.is_number_unsigned()) {
      uint64_t u = v.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int>::max())) {
        values_.insert_or_assign(key, static_cast<int>(u));
        continue;
      }
    } else if (v.is_number_float()) {
      double d = v.get<double>();
      // The range is tested before narrowing because converting a double beyond float's range is
      // undefined.
      if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) {
        values_.insert_or_assign(key, static_cast<float>(d));
        continue;
      }
    } else if (v.is_string()) {
      values_.insert_or_assign(key, v.get<std::string>());
      continue;
    }
    LogWarning(text::Format(
        "[Preferences] Skipped entry \"{0}\" in {1}: {2} is not an int, float or string", key,
        file_.string(), DumpCompact(v).substr(0, 64)));
  }
}

void Preferences::MoveAside(const std::string& reason) {
  // The newest copy is "<file>.bad"; earlier ones move up to ".bad.1" .. ".bad.3", so a
  // second bad start keeps the first one's copy. Only the oldest beyond that goes.
  constexpr int kOlderCopies = 3;
  auto copy = [&](int i) {
    std::filesystem::path p = file_;
    p += ".bad";
    if (i > 0) p += '.' + std::to_string(i);
    return p;
  };
  std::filesystem::path bad = copy(0);
  std::error_code ec;
  if (std::filesystem::exists(bad, ec)) {
    std::filesystem::remove(copy(kOlderCopies), ec);
    // Copies shift from the oldest down so that no rename lands on one that has not moved yet.
    // With ".bad" and ".bad.1" present, ".bad.1" becomes ".bad.2", then ".bad" becomes ".bad.1",
    // which frees ".bad" for the current file.
    for (int i = kOlderCopies - 1; i >= 0; --i)
      if (std::filesystem::exists(copy(i), ec)) std::filesystem::rename(copy(i), copy(i + 1), ec);
  }
  ec.clear();
  std::filesystem::rename(file_, bad, ec);
  if (ec) {
    LogWarning(
        text::Format("[Preferences] {0} is unusable ({1}) and could not be moved aside ({2}); "
                     "starting from defaults",
                     file_.string(), reason, ec.message()));
  } else {
    LogWarning(
        text::Format("[Preferences] {0} is unusable ({1}); moved to {2}, starting from defaults",
                     file_.string(), reason, bad.string()));
  }
  values_.clear();
  // An empty store counts as a change here, so the next Save writes a fresh file even if no value
  // is set before it.
  dirty_ = true;
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(defaultValue);
}

// JSON strings are UTF-8, so an ill-formed key is stopped before it enters the map. The warning
// leaves the key's bytes out.
bool Preferences::CheckKey(std::string_view key) const {
  if (text::IsValidUtf8(key)) return true;
  LogWarning("[Preferences] Refused a key that is not valid UTF-8");
  return false;
}

// Raises the dirty flag only for a real change, so setting the same value again causes no disk
// write. The comparison includes the type: int 1 replaced by float 1 is a change.
void Preferences::Put(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else if (it->second != value) {
    it->second = std::move(value);
  } else {
    return;
  }
  dirty_ = true;
}

void Preferences::SetInt(std::string_view key, int value) {
  if (CheckKey(key)) Put(key, value);
}

void Preferences::SetFloat(std::string_view key, float value) {
  if (!CheckKey(key)) return;
  // Besides having no JSON form, NaN differs from itself, so Put would see a change on each
  // repeated set.
  if (!std::isfinite(value)) {
    LogWarning(text::Format("[Preferences] Refused non-finite float for \"{0}\"", key));
    return;
  }
  Put(key, value);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
  if (!CheckKey(key)) return;
  if (text::IsValidUtf8(value)) {
    Put(key, std::string(value));
    return;
  }
  LogWarning(
      text::Format("[Preferences] Value of \"{0}\" is not valid UTF-8; bad bytes replaced", key));
  Put(key, text::EncodeUtf8(text::DecodeUtf8Lossy(value)));
}

bool Preferences::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void Preferences::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Preferences::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

// The map iterates in key order and the ordered document keeps that order, so equal contents give
// the same text whatever order the keys were set in.
std::string Preferences::Serialize() const {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  for (const auto& [key, value] : values_) {
    if (const int* i = std::get_if<int>(&value)) {
      doc[key] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
      doc[key] = static_cast<double>(*f);
    } else {
      doc[key] = std::get<std::string>(value);
    }
  }
  return DumpCompact(doc) + "\n";
}

bool Preferences::Save() {
  if (file_.empty() || !dirty_) return true;
  std::string tempPath;
  int fd = -1;
  // Shared exit for each failed step. An fd of -1 and an empty tempPath mean there is nothing to
  // close or delete yet. The detail text is built before this body runs, so close and unlink
  // cannot change the errno it reports.
  auto fail = [&](SaveStep step, std::string detail) {
    if (fd >= 0) ::close(fd);
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
    LogError(text::Format("[Preferences] Could not save {0} ({1}: {2})", file_.string(),
                          StepName(step), detail));
    return false;
  };
  auto errnoText = [](int err) { return std::string(std::strerror(err)); };
  const char* injected = "injected fault";

  std::filesystem::path folder = file_.parent_path();
  // A bare file name has no parent path; "." lets the folder creation and the directory open below
  // work on the current directory.
  if (folder.empty()) folder = ".";
  std::error_code ec;
  if (Fails(SaveStep::CreateFolder)) return fail(SaveStep::CreateFolder, injected);
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(SaveStep::CreateFolder, ec.message());

  if (Fails(SaveStep::OpenTemp)) return fail(SaveStep::OpenTemp, injected);
  // The temp file sits beside the target because rename replaces a file atomically only within one
  // file system. mkostemp fills in the X characters in place, hence the writable, null-terminated
  // buffer.
  std::string pattern = file_.string() + ".tmp.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail(SaveStep::OpenTemp, errnoText(errno));
  tempPath = name.data();

  std::string data = Serialize();
  if (Fails(SaveStep::Write)) {
    // A partial write, as a full disk leaves it.
    WriteAll(fd, std::string_view(data).substr(0, data.size() / 2));
    return fail(SaveStep::Write, injected);
  }
  if (!WriteAll(fd, data)) return fail(SaveStep::Write, errnoText(errno));
  if (Fails(SaveStep::Sync)) return fail(SaveStep::Sync, injected);
  // The data must reach the disk before the rename. Otherwise a crash could leave the real name
  // pointing at an empty or partial file.
  if (::fsync(fd) != 0) return fail(SaveStep::Sync, errnoText(errno));
  int closed = ::close(fd);
  // Cleared before the result is checked, so that fail does not close the same descriptor number a
  // second time.
  fd = -1;
  if (closed != 0) return fail(SaveStep::Sync, errnoText(errno));

  if (Fails(SaveStep::Rename)) return fail(SaveStep::Rename, injected);
  if (::rename(tempPath.c_str(), file_.c_str()) != 0)
    return fail(SaveStep::Rename, errnoText(errno));
  tempPath.clear();

  // Make the rename itself durable.
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Syncing the folder is best effort: the new file is already in place, so a failure here does
  // not fail the save.
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  dirty_ = false;
  return true;
}

}  // namespace engine
