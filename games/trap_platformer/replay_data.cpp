/*
 * Stores a recorded input track, reads and writes it as JSON, and answers which input applies at a
 * given tick. Loading checks the file's size, then parses and validates the text, so a track that
 * loads has strictly rising ticks from zero up. The tick lookup depends on that order. Trimming
 * works on a copy and leaves the recording whole.
 */
#include "games/trap_platformer/replay_data.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/json_util.h"

namespace game::ZivuZazarave {

std::vector<RecordedInput> ReplayDataSO::GetTrimmedInputs() const {
  std::vector<RecordedInput> out;
  const int n = static_cast<int>(Inputs.size());
  if (n == 0) return out;
  const int start = std::clamp(TrimStartIndex, 0, n - 1);
  // The end stays at least one past the start, so a non-empty track yields at least one entry.
  // With 10 inputs and a start of 3, an end of -1 plays entries 3 to 9, and an end of 2 is raised
  // to 4, playing just entry 3.
  const int end = TrimEndIndex < 0 ? n : std::clamp(TrimEndIndex, start + 1, n);
  out.assign(Inputs.begin() + start, Inputs.begin() + end);
  const int first = out.front().Tick;
  // Ticks 120 and 125 become 0 and 5.
  for (RecordedInput& r : out) r.Tick -= first;
  return out;
}

void ReplayDataSO::ResetTrim() {
  TrimStartIndex = 0;
  TrimEndIndex = -1;
}

// Binary search for the first later entry, then one step back. With entries at ticks 0, 5 and 9,
// tick 7 finds 9 and returns 5. The list must be sorted by tick, and the pointer is good only
// while the vector is unchanged.
const RecordedInput* InputAtTick(const std::vector<RecordedInput>& inputs, int tick) {
  if (inputs.empty()) return nullptr;
  auto after = std::upper_bound(inputs.begin(), inputs.end(), tick,
                                [](int t, const RecordedInput& r) { return t < r.Tick; });
  if (after == inputs.begin()) return &inputs.front();
  return &*(after - 1);
}

// The library writes the head, so its strings are escaped; the inputs are appended by hand to get
// one per line, which works because they hold only numbers and booleans.
std::string ReplayDataSO::ToJson() const {
  nlohmann::ordered_json head;
  head["name"] = name;
  head["PlayerName"] = PlayerName;
  head["avatarIndex"] = avatarIndex;
  head["TrimStartIndex"] = TrimStartIndex;
  head["TrimEndIndex"] = TrimEndIndex;
  std::string text = engine::DumpCompact(head);
  text.pop_back();  // the closing brace; the inputs follow
  text += ",\"Inputs\":[";
  for (size_t i = 0; i < Inputs.size(); ++i) {
    const RecordedInput& r = Inputs[i];
    text += (i ? ",\n" : "\n");
    text += "{\"Tick\":" + std::to_string(r.Tick) + ",\"jumped\":" + (r.jumped ? "true" : "false") +
            ",\"movedLeft\":" + (r.movedLeft ? "true" : "false") +
            ",\"movedRight\":" + (r.movedRight ? "true" : "false") + "}";
  }
  text += "\n]}\n";
  return text;
}

std::optional<ReplayDataSO> ReplayDataSO::FromJson(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ReplayDataSO> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (text.size() > kMaxFileBytes) return fail("the track is too large");
  std::string parseError;
  auto root = engine::ParseJson(text, &parseError);
  if (!root) return fail("not valid JSON (" + parseError + ")");
  if (!root->is_object()) return fail("a track is a JSON object");
  ReplayDataSO data;
  engine::ReadString(*root, "name", data.name);
  engine::ReadString(*root, "PlayerName", data.PlayerName);
  engine::ReadInt(*root, "avatarIndex", data.avatarIndex);
  engine::ReadInt(*root, "TrimStartIndex", data.TrimStartIndex);
  engine::ReadInt(*root, "TrimEndIndex", data.TrimEndIndex);
  auto inputs = root->find("Inputs");
  if (inputs == root->end() || !inputs->is_array()) return fail("the track has no 'Inputs' list");
  // Checked before the reserve below, so the count in the file cannot ask for unbounded memory.
  if (inputs->size() > kMaxInputs) return fail("the track has too many inputs");
  data.Inputs.reserve(inputs->size());
  for (const auto& entry : *inputs) {
    RecordedInput r;
    if (!engine::ReadInt(entry, "Tick", r.Tick) || r.Tick < 0)
      return fail("input " + std::to_string(data.Inputs.size() + 1) + " has no valid 'Tick'");
    // Equal ticks are refused too, which leaves one entry per tick for InputAtTick. Messages count
    // inputs from 1.
    if (!data.Inputs.empty() && r.Tick <= data.Inputs.back().Tick)
      return fail("input " + std::to_string(data.Inputs.size() + 1) + " goes back in time");
    engine::ReadBool(entry, "jumped", r.jumped);
    engine::ReadBool(entry, "movedLeft", r.movedLeft);
    engine::ReadBool(entry, "movedRight", r.movedRight);
    data.Inputs.push_back(r);
  }
  return data;
}

std::optional<ReplayDataSO> ReplayDataSO::Load(const std::filesystem::path& path,
                                               std::string* error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    if (error) *error = path.string() + ": cannot be read";
    return std::nullopt;
  }
  // Tested on the file itself, before its contents are read into memory; FromJson repeats the test
  // for text from elsewhere.
  if (size > kMaxFileBytes) {
    if (error) *error = path.string() + ": the track is too large";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  auto data = FromJson(text.str(), &why);
  if (!data && error) *error = path.string() + ": " + why;
  return data;
}

bool ReplayDataSO::Save(const std::filesystem::path& path, std::string* error) const {
  const std::filesystem::path temp = path.string() + ".tmp";
  {
    // The inner scope closes the stream before the rename. The temporary file lies beside the
    // target, so the old track stays in place until the new one replaces it.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << ToJson();
    if (!out) {
      if (error) *error = temp.string() + ": cannot be written";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    if (error) *error = path.string() + ": " + ec.message();
    // The message is built first because this call overwrites ec.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace game::ZivuZazarave
