/*
 * Encodes and decodes the token a client sends with its join. Create writes format version, app
 * version and intent with a separator between them, while CreateLegacy writes the bare app
 * version. TryParse tells the two forms apart by the number of pieces, three or one, and refuses
 * other counts.
 */
#include "core/session/matchmaking_connection_token.h"

#include <charconv>

#include "engine/text.h"

namespace game {

namespace {

std::vector<uint8_t> Bytes(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Skips one leading plus, which from_chars does not accept. The whole text must be used up, so
// "1x" fails, as does a number beyond 32 bits.
bool ParseInt32(std::string_view text, int32_t& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

}  // namespace

// The app version is not escaped. It must not contain the separator, or TryParse would count more
// than three pieces and refuse the token.
std::vector<uint8_t> MatchmakingConnectionToken::Create(std::string_view appVersion,
                                                        LobbyJoinIntent intent) {
  std::string text = std::string(FormatVersion) + Separator + std::string(appVersion) + Separator +
                     std::to_string(static_cast<int32_t>(intent));
  return Bytes(text);
}

std::vector<uint8_t> MatchmakingConnectionToken::CreateLegacy(std::string_view appVersion) {
  return Bytes(appVersion);
}

// The outputs count only when this returns true: a white-space version is stored before the last
// line refuses it.
bool MatchmakingConnectionToken::TryParse(std::span<const uint8_t> token, std::string& appVersion,
                                          LobbyJoinIntent& intent) {
  appVersion.clear();
  intent = LobbyJoinIntent::RoomCode;
  if (token.empty() || token.size() > MaxTokenBytes) return false;
  std::string_view text(reinterpret_cast<const char*>(token.data()), token.size());
  if (!engine::text::IsValidUtf8(text)) return false;

  std::vector<std::string_view> pieces;
  size_t start = 0;
  // Splits without dropping empty pieces: "2|1.4|" gives "2", "1.4" and "", and the empty intent
  // is then refused.
  while (true) {
    size_t bar = text.find(Separator, start);
    if (bar == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }

  if (pieces.size() == 3) {
    int32_t value = 0;
    if (pieces[0] != FormatVersion || !ParseInt32(pieces[2], value)) return false;
    // The number is compared with the known intents before the cast, so no other value gets into
    // the enum.
    if (value != static_cast<int32_t>(LobbyJoinIntent::RoomCode) &&
        value != static_cast<int32_t>(LobbyJoinIntent::Matchmaking))
      return false;
    appVersion = std::string(pieces[1]);
    intent = static_cast<LobbyJoinIntent>(value);
  } else if (pieces.size() == 1) {
    // The legacy form carries no intent, so the RoomCode set at the top stands.
    appVersion = std::string(text);
  } else {
    return false;
  }
  return !engine::text::IsNullOrWhiteSpace(appVersion);
}

}  // namespace game
