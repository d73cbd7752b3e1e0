/*
 * Parses a request head out of a buffer that may still be filling. ParseRequestHead looks for the
 * blank line, gives the first line to ParseRequestLine and then walks the header lines, with the
 * small character checks deciding what is accepted. Nothing is kept between calls: after
 * Incomplete the caller passes the longer buffer from its start again. The fields of the result
 * are meant to be read after Ok, since a refusal can leave some of them filled.
 */
#include "tools/token_service/http_request.h"

#include <charconv>
#include <optional>

namespace tokensvc {

namespace {

constexpr size_t kMaxTargetLength = 2048;

bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsTokenChar(c)) return false;
  return true;
}

// The cast matters where char is signed: a byte from 0x80 up would be negative and fail the test
// below 0x20. As written such bytes pass, and so does an empty value.
bool IsFieldText(std::string_view s) {
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) return false;
  }
  return true;
}

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Requires exactly two spaces: "GET / HTTP/1.1" splits at 3 and 5, while a doubled space makes a
// third and is refused. The output is written once every check has passed.
bool ParseRequestLine(std::string_view line, RequestHead& out) {
  size_t a = line.find(' ');
  if (a == std::string_view::npos) return false;
  size_t b = line.find(' ', a + 1);
  if (b == std::string_view::npos || line.find(' ', b + 1) != std::string_view::npos) return false;
  std::string_view method = line.substr(0, a);
  std::string_view target = line.substr(a + 1, b - a - 1);
  std::string_view version = line.substr(b + 1);
  if (!IsToken(method) || version.size() != 8 || version.substr(0, 7) != "HTTP/1." ||
      (version[7] != '0' && version[7] != '1'))
    return false;
  if (target.empty() || target.front() != '/' || target.size() > kMaxTargetLength) return false;
  for (char c : target) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return false;
  }
  out.method = std::string(method);
  out.target = std::string(target);
  return true;
}

}  // namespace

HeadParse ParseRequestHead(std::string_view data, size_t maxHeadBytes, RequestHead& out) {
  out = RequestHead{};
  // The blank line has to end within maxHeadBytes. A buffer that has reached the limit without one
  // is TooLarge; a shorter one is Incomplete.
  size_t end = data.substr(0, maxHeadBytes).find("\r\n\r\n");
  if (end == std::string_view::npos)
    return data.size() >= maxHeadBytes ? HeadParse::TooLarge : HeadParse::Incomplete;
  out.headBytes = end + 4;
  // Keeping the last CRLF means each search for a line end below succeeds. For "GET / HTTP/1.1"
  // with no headers, end is 14, head is 16 bytes and the loop does not run.
  std::string_view head = data.substr(0, end + 2);  // every line with its CRLF

  size_t eol = head.find("\r\n");
  if (!ParseRequestLine(head.substr(0, eol), out)) return HeadParse::Bad;
  std::optional<size_t> length;
  bool transferCoding = false;
  for (size_t pos = eol + 2; pos < head.size();) {
    size_t next = head.find("\r\n", pos);
    std::string_view line = head.substr(pos, next - pos);
    pos = next + 2;
    size_t colon = line.find(':');
    // The token check also refuses a space before the colon and a continuation line that starts
    // with a space.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return HeadParse::Bad;
    std::string_view name = line.substr(0, colon);
    std::string_view value = TrimSpaces(line.substr(colon + 1));
    if (!IsFieldText(value)) return HeadParse::Bad;
    if (EqualsNoCase(name, "content-length")) {
      size_t n = 0;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The number must use up the whole value, so "5, 5" and "+5" are Bad. A repeated header
      // passes if it gives the same number.
      if (value.empty() || value.size() > 12 || ec != std::errc() ||
          p != value.data() + value.size() || (length && *length != n))
        return HeadParse::Bad;
      length = n;
    } else if (EqualsNoCase(name, "transfer-encoding")) {
      transferCoding = true;
    } else if (EqualsNoCase(name, "authorization")) {
      out.authorization = std::string(value);
    } else if (EqualsNoCase(name, "expect")) {
      if (!EqualsNoCase(value, "100-continue")) return HeadParse::Bad;
      out.expectContinue = true;
    }
  }
  // Decided after the loop, so a malformed line further down is reported as Bad first.
  if (transferCoding) return HeadParse::Unsupported;
  // Without a length a POST is refused, while other methods count as having no body.
  if (!length && out.method == "POST") return HeadParse::LengthRequired;
  out.contentLength = length.value_or(0);
  return HeadParse::Ok;
}

}  // namespace tokensvc
