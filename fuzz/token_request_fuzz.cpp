// The token service's request handling: the JSON body of a request from any client, and the
// answer to it (the HTTP server itself is libmicrohttpd's).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.h"
#include "tools/token_service/token_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  static tokensvc::TokenService service([] {
    tokensvc::Options o;
    o.secret = "fuzz-secret";
    o.package = "com.example.party";
    o.minVersionCode = 3;
    return o;
  }());
  tokensvc::HttpRequest request{"POST", "/token", std::string(text), "127.0.0.1"};
  tokensvc::HttpResponse reply = service.Route(request);
  FUZZ_CHECK(reply.status == 200 || (reply.status >= 400 && reply.status < 500));
  FUZZ_CHECK(!nlohmann::json::parse(reply.body, nullptr, false).is_discarded());
  return 0;
}
