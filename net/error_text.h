#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace net {

// A value from outside (a file's text, a command-line argument) as an error text shows it:
// in double quotes, control characters dropped (so it cannot start a line of its own), bad
// UTF-8 replaced, and cut after `maxChars` characters with "...".
std::string QuoteValue(std::string_view value, size_t maxChars = 64);

}  // namespace net
