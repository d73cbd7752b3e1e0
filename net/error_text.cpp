#include "net/error_text.h"

#include "engine/text.h"
#include "net/wire.h"

namespace net {

std::string QuoteValue(std::string_view value, size_t maxChars) {
  // A character is at most four bytes; look no further than the cut can reach.
  size_t reach = maxChars * 4 + 4;
  std::string clean = engine::text::StripControlChars(value.substr(0, reach));
  std::string cut = Utf8Truncate(clean, maxChars);
  bool shortened = cut.size() < clean.size() || value.size() > reach;
  return "\"" + cut + (shortened ? "...\"" : "\"");
}

}  // namespace net
