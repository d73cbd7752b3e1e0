/*
 * Cleans nicknames character by character and escapes message text byte by byte.
 */
#include "core/room/room_text.h"

#include "engine/text.h"

namespace game {

std::string SanitizeNickname(std::string_view nickname) {
  std::string clean = engine::text::StripControlChars(nickname);
  std::string out;
  size_t pos = 0;
  size_t count = 0;
  while (pos < clean.size() && count < kNicknameMaxLength) {
    size_t start = pos;
    char32_t c;
    engine::text::DecodeNext(clean, pos, c);
    // Copies the whole byte span DecodeNext passed over, so the length cut never splits a
    // multi-byte character.
    out.append(clean, start, pos - start);
    ++count;
  }
  return out;
}

std::string EscapeRichText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    // In UTF-8 this byte value never occurs inside a multi-byte character.
    if (c == '<') out += "\u200B";
  }
  return out;
}

}  // namespace game
