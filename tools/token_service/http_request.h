#pragma once

// The head of an HTTP/1.x request as the token service reads it: the request line and the
// headers it cares about, strictly checked.

#include <cstddef>
#include <string>
#include <string_view>

namespace tokensvc {

struct RequestHead {
  std::string method;
  std::string target;
  size_t contentLength = 0;
  bool expectContinue = false;
  // The Authorization header's value, when there is one.
  std::string authorization;
  size_t headBytes = 0;  // the request line, headers and the blank line after them
};

enum class HeadParse {
  Incomplete,  // no blank line yet, and still within the size limit
  Ok,
  Bad,             // malformed: 400
  TooLarge,        // the head passes maxHeadBytes: 431
  LengthRequired,  // a body without Content-Length: 411
  Unsupported,     // a transfer coding: 501
};

// Reads the head at the start of `data`. Lines end with CRLF; header names are tokens and
// values printable; Content-Length is decimal and at most one value.
HeadParse ParseRequestHead(std::string_view data, size_t maxHeadBytes, RequestHead& out);

}  // namespace tokensvc
