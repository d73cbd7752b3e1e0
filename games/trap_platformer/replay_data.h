#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::ZivuZazarave {

// The buttons of one recorded tick.
struct RecordedInput {
  // Ticks since the recording started.
  int Tick = 0;
  bool jumped = false;
  bool movedLeft = false;
  bool movedRight = false;
  bool operator==(const RecordedInput&) const = default;
};

// A recorded input track: what a player pressed tick by tick, with the name and avatar of the
// character it drives and the part of it that is played.
class ReplayDataSO {
 public:
  static constexpr size_t kMaxInputs = 60 * 60 * 60;
  static constexpr size_t kMaxFileBytes = 16 << 20;

  std::string name;
  std::vector<RecordedInput> Inputs;
  std::string PlayerName;
  int avatarIndex = 0;
  int TrimStartIndex = 0;
  // -1: to the end; otherwise the first index not played.
  int TrimEndIndex = -1;

  // A copy of the played part, its ticks counted from its first entry.
  std::vector<RecordedInput> GetTrimmedInputs() const;
  void ResetTrim();

  // The file form: a JSON object with the fields above, one input per line.
  std::string ToJson() const;
  // Nothing, with `error` set, for a malformed track (wrong types, ticks going back, too big).
  static std::optional<ReplayDataSO> FromJson(std::string_view text, std::string* error = nullptr);
  static std::optional<ReplayDataSO> Load(const std::filesystem::path& path,
                                          std::string* error = nullptr);
  // Written whole or not at all (a temporary file, then renamed).
  bool Save(const std::filesystem::path& path, std::string* error = nullptr) const;
};

// The input in force `tick` ticks into a track: the last entry at or before it (the first
// entry before the track begins, the last one after it ends).
const RecordedInput* InputAtTick(const std::vector<RecordedInput>& inputs, int tick);

}  // namespace game::ZivuZazarave
