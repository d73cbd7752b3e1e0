#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace game {

// Longest nickname a player record carries, in characters.
inline constexpr size_t kNicknameMaxLength = 16;

// A nickname as it arrived from a peer, made safe to keep and show: control characters dropped
// (ill-formed bytes become U+FFFD), then cut to kNicknameMaxLength characters.
std::string SanitizeNickname(std::string_view nickname);

// Outside text placed inside a rich-text message: a zero-width space after every '<' keeps a
// name such as "<b>x" from opening a tag, and leaves the visible text as typed.
std::string EscapeRichText(std::string_view text);

}  // namespace game
