#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace game::DrawIt {

// Longest judge comment the game keeps and sends, in UTF-8 bytes.
inline constexpr size_t kMaxCommentBytes = 280;
// Longest nickname the results carry, in UTF-8 bytes.
inline constexpr size_t kMaxResultNicknameBytes = 96;
// Longest outside text (a judge's answer) copied into one log line.
inline constexpr size_t kMaxLoggedAnswerBytes = 2048;

// At most `maxBytes` bytes of `text`, cut before a character that would not fit whole.
std::string CutUtf8(std::string_view text, size_t maxBytes);

}  // namespace game::DrawIt
