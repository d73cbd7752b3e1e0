#pragma once

namespace engine {

// HTTP client on libcurl's multi interface, polled once per frame.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  // Drives transfers; the App calls it once per frame.
  void Poll();
};

}  // namespace engine
