/*
 * Runs HttpClient against a real httplib server on the loopback interface and checks how each
 * transfer ends. A test sends a request, pumps the client with Poll or with app frames until the
 * handle is done, then reads result, status, error and body from the handle. The server answers on
 * its own threads and shares only atomics with the test thread. Request bodies carry the word
 * "secret", and after each test the log is searched for it.
 */
#include "engine/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/app.h"

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpRequestOptions;
using engine::HttpResult;
using namespace std::chrono_literals;

// Checks the condition before the clock, so it is evaluated at least once, and on the calling
// thread. Callers may therefore do work in it, such as polling the client. Returns false once the
// limit has passed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The lambda takes unsigned char because std::tolower is undefined for negative char values.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Local server on a free loopback port, run on its own thread.
class TestServer {
 public:
  // Registers the handlers before the server starts listening and returns once it is running, so a
  // test can send at once.
  TestServer() {
    // Allows one request per connection, so no server thread stays with an idle connection between
    // requests.
    server_.set_keep_alive_max_count(1);
    // Puts everything the server received into one text, so a single comparison of the body covers
    // method, body and headers.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("method=" + req.method + "\nbody=" + req.body +
                          "\nx-token=" + req.get_header_value("X-Token") +
                          "\ncontent-type=" + req.get_header_value("Content-Type"),
                      "text/plain");
    };
    server_.Post("/echo", echo);
    server_.Put("/echo", echo);
    server_.Get("/echo", echo);
    // The digits in the path become the status and also the body: /status/404 answers 404 with
    // "answer 404".
    server_.Post(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("answer " + std::string(req.matches[1]), "text/plain");
    });
    server_.Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Holds the answer until the server is torn down, or for the 3 s default limit of WaitFor.
      // That is longer than the 1 s timeout used against this path.
      WaitFor([this] { return release_.load(); });
      res.set_content("late", "text/plain");
    });
    server_.Post("/big", [](const httplib::Request&, httplib::Response& res) {
      // set_content sends the length in the header, so the client can know the size before the
      // body arrives.
      res.set_content(std::string(1000, 'x'), "text/plain");
    });
    server_.Post("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      // Sends no length. The offset is the number of bytes written so far, so four chunks of 1000
      // go out and the fifth call ends the body.
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 4000) {
          sink.done();
          return true;
        }
        std::string chunk(1000, 'y');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // Trickles bytes until the client goes away or the server is released.
    server_.Post("/stream", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        // The provider is called again for each byte, so this counts calls and not streams. The
        // tests only ask whether it is above zero.
        ++streamsStarted_;
        if (release_) {
          sink.done();
          return true;
        }
        // A failed write is how the server learns that the client closed the connection. Returning
        // false ends the stream.
        if (!sink.is_writable() || !sink.write("z", 1)) {
          ++streamsLost_;
          return false;
        }
        std::this_thread::sleep_for(5ms);
        return true;
      });
    });
    // The port is bound before the thread starts, so Url can give it out as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    WaitFor([this] { return server_.is_running(); });
  }

  ~TestServer() {
    // Must come before stop and join: handlers waiting in /slow or writing in /stream end once
    // they see it, and the join would otherwise have to wait for them.
    release_ = true;
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Atomic because the server's threads write these counters while the test thread reads them.
  std::atomic<int> streamsStarted_{0};
  std::atomic<int> streamsLost_{0};

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> release_{false};
};

class HttpClientTest : public ::testing::Test {
 protected:
  // Polls like the App's frame loop, bounded.
  bool Drive(HttpRequest& request) {
    // At most 1500 rounds of at least 2 ms, so roughly 3 s or more. That leaves room for the test
    // with a 1 s timeout.
    for (int i = 0; i < 1500 && !request.IsDone(); ++i) {
      client_.Poll();
      std::this_thread::sleep_for(2ms);
    }
    return request.IsDone();
  }

  void TearDown() override {
    // Bodies and header values carry "secret"; none may reach the log.
    EXPECT_FALSE(app_.GetLog().Contains("secret"));
  }

  // Members are destroyed in reverse order: the client goes first, then the app, and the server
  // last, so it outlives the transfers made to it.
  TestServer server_;
  engine::App app_;
  HttpClient client_;
};

TEST_F(HttpClientTest, SendsMethodBodyAndHeaders) {
  // The length is given because the body has a zero byte inside: 6 + 1 + 4 = 11. Without it the
  // string would end after "secret".
  const std::string binaryBody("secret\0body", 11);
  struct Case {
    std::string method;
    std::string body;
  };
  for (const Case& c : {Case{"POST", binaryBody}, Case{"PUT", "secret put"}, Case{"GET", ""}}) {
    SCOPED_TRACE(c.method);
    HttpRequestOptions o;
    o.method = c.method;
    o.url = server_.Url("/echo");
    o.body = c.body;
    o.headers = {{"Content-Type", "application/json"}, {"X-Token", "secret-token"}};
    auto request = client_.Send(o);
    // Send returns before the transfer has finished, and the status stays 0 until an answer is in.
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(request->Result(), HttpResult::InProgress);
    EXPECT_EQ(request->Status(), 0);
    ASSERT_TRUE(Drive(*request));
    EXPECT_EQ(request->Result(), HttpResult::Success);
    EXPECT_EQ(request->Status(), 200);
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Body(), "method=" + c.method + "\nbody=" + c.body +
                                   "\nx-token=secret-token\ncontent-type=application/json");
    // A finished request no longer counts as active, even though its handle is still held.
    EXPECT_EQ(client_.ActiveCount(), 0u);
  }
}

TEST_F(HttpClientTest, AppFrameDrivesPostShortcut) {
  // Uses the app's own client. Nothing here calls Poll, so stepping the app has to move the
  // transfer on. The last argument is the timeout in seconds.
  auto request = app_.Http().Post(server_.Url("/echo"), "secret", {{"X-Token", "secret-2"}}, 5);
  for (int i = 0; i < 1500 && !request->IsDone(); ++i) {
    app_.Step(1.0 / 60.0);
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Result(), HttpResult::Success);
  // Searches for the start only, as no Content-Type was set and the end of the echo is left open.
  EXPECT_NE(request->Body().find("method=POST\nbody=secret\nx-token=secret-2"), std::string::npos);
}

TEST_F(HttpClientTest, StatusDecidesResult) {
  struct Case {
    int status;
    HttpResult result;
    std::string error;
  };
  // An error status is still a complete answer: the status line becomes the error text and the
  // body stays readable.
  for (const Case& c : {Case{201, HttpResult::Success, ""},
                        Case{403, HttpResult::ProtocolError, "HTTP/1.1 403 Forbidden"},
                        Case{404, HttpResult::ProtocolError, "HTTP/1.1 404 Not Found"},
                        Case{500, HttpResult::ProtocolError, "HTTP/1.1 500 Internal Server Error"},
                        Case{503, HttpResult::ProtocolError, "HTTP/1.1 503 Service Unavailable"}}) {
    SCOPED_TRACE(c.status);
    auto request = client_.Post(server_.Url("/status/" + std::to_string(c.status)), "secret");
    ASSERT_TRUE(Drive(*request));
    EXPECT_EQ(request->Result(), c.result);
    EXPECT_EQ(request->Status(), c.status);
    EXPECT_EQ(request->Error(), c.error);
    EXPECT_EQ(request->Body(), "answer " + std::to_string(c.status));
  }
}

TEST_F(HttpClientTest, TimeoutIsConnectionErrorSayingItTimedOut) {
  auto request = client_.Post(server_.Url("/slow"), "secret", {}, 1);
  ASSERT_TRUE(Drive(*request));
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_EQ(request->Status(), 0);
  // Only the phrase is checked, in lower case, so the rest of the wording may differ.
  EXPECT_NE(Lower(request->Error()).find("timed out"), std::string::npos) << request->Error();
  EXPECT_EQ(client_.ActiveCount(), 0u);
}

TEST_F(HttpClientTest, AnswerOverTheCapAborts) {
  struct Case {
    std::string path;  // /big announces 1000 bytes; /big-chunked sends 4000 without a length
    size_t cap;
    HttpResult result;
  };
  // The cap is inclusive: 1000 bytes pass a cap of 1000 and fail at 999. For the chunked answer
  // the cap of 2500 is crossed by the third chunk, when 3000 bytes have been sent.
  for (const Case& c :
       {Case{"/big", 1000, HttpResult::Success}, Case{"/big", 999, HttpResult::DataProcessingError},
        Case{"/big-chunked", 4000, HttpResult::Success},
        Case{"/big-chunked", 2500, HttpResult::DataProcessingError}}) {
    SCOPED_TRACE(c.path + " cap " + std::to_string(c.cap));
    HttpRequestOptions o;
    o.url = server_.Url(c.path);
    o.maxResponseBytes = c.cap;
    auto request = client_.Send(o);
    ASSERT_TRUE(Drive(*request));
    EXPECT_EQ(request->Result(), c.result);
    if (c.result == HttpResult::Success) {
      // In both successful cases the cap equals the size of the answer, so it serves as the
      // expected length too.
      EXPECT_EQ(request->Body().size(), c.cap);
    } else {
      EXPECT_EQ(request->Error(),
                "Response larger than the limit of " + std::to_string(c.cap) + " bytes");
      // What arrived before the abort is not handed out.
      EXPECT_TRUE(request->Body().empty());
    }
  }
}

TEST_F(HttpClientTest, DroppingTheHandleClosesTheTransferAtOnce) {
  auto request = client_.Post(server_.Url("/stream"), "secret");
  // The condition polls as well, since the request has to be driven before the server can start
  // streaming.
  ASSERT_TRUE(WaitFor([&] {
    client_.Poll();
    return server_.streamsStarted_ > 0;
  }));
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(client_.ActiveCount(), 1u);

  // Drops the only handle, which takes the request off the active count at once.
  request.reset();
  EXPECT_EQ(client_.ActiveCount(), 0u);
  // The connection is gone without another Poll().
  EXPECT_TRUE(WaitFor([&] { return server_.streamsLost_ > 0; }));
  // Polling must still work when the dropped transfer is no longer there.
  client_.Poll();
}

TEST_F(HttpClientTest, CancelEndsTheRequest) {
  auto request = client_.Post(server_.Url("/stream"), "secret");
  ASSERT_TRUE(WaitFor([&] {
    client_.Poll();
    return server_.streamsStarted_ > 0;
  }));
  // Cancel finishes the request inside the call, so result and error can be read without another
  // Poll.
  request->Cancel();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_EQ(request->Error(), "Request cancelled");
  EXPECT_EQ(client_.ActiveCount(), 0u);
  EXPECT_TRUE(WaitFor([&] { return server_.streamsLost_ > 0; }));
  // Later polls must not overwrite the result of a cancelled request.
  for (int i = 0; i < 5; ++i) client_.Poll();
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  request->Cancel();  // no effect once done
  EXPECT_EQ(request->Error(), "Request cancelled");
}

TEST_F(HttpClientTest, ClosedPortIsConnectionError) {
  // A bound socket that does not listen refuses connections.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // Zeroed, so the port is 0 and the system picks a free one on bind. getsockname then reads the
  // chosen port back.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  int port = ntohs(addr.sin_port);

  // The socket stays bound until the request has ended, which keeps the port from being given to
  // another program in the meantime.
  auto request = client_.Post("http://127.0.0.1:" + std::to_string(port) + "/", "secret");
  ASSERT_TRUE(Drive(*request));
  ::close(fd);
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_EQ(request->Status(), 0);
  EXPECT_FALSE(request->Error().empty());
  EXPECT_TRUE(request->Body().empty());
}

TEST_F(HttpClientTest, BadOptionsAreRefusedWithoutATransfer) {
  struct Case {
    std::string what;
    // Breaks one thing in options that are otherwise valid, so the expected error can only come
    // from that change.
    std::function<void(HttpRequestOptions&)> spoil;
    std::string error;
  };
  const Case cases[] = {
      {"empty url", [](auto& o) { o.url.clear(); }, "Request refused: empty URL"},
      {"method", [](auto& o) { o.method = "PO ST"; }, "Request refused: invalid HTTP method"},
      {"empty method", [](auto& o) { o.method.clear(); }, "Request refused: invalid HTTP method"},
      {"header name",
       [](auto& o) {
         o.headers = {{"X Token", "secret"}};
       },
       "Request refused: invalid header name"},
      {"header injection",
       [](auto& o) {
         // A line break in a value would end the header line and begin another header. The
         // expected error names the header but not its value.
         o.headers = {{"X-Token", "secret\r\nX-Evil: 1"}};
       },
       "Request refused: control character in the value of header X-Token"},
      {"timeout", [](auto& o) { o.timeoutSeconds = -1; }, "Request refused: negative timeout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so the count of exactly one refusal below belongs to this case alone.
    app_.GetLog().Clear();
    HttpRequestOptions o;
    o.url = server_.Url("/echo");
    o.body = "secret";
    c.spoil(o);
    auto request = client_.Send(o);
    // A refused request is done when Send returns, with no Poll needed.
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(request->Error(), c.error);
    EXPECT_EQ(client_.ActiveCount(), 0u);
    EXPECT_EQ(app_.GetLog().Count("[Http] Request refused"), 1u);
    EXPECT_FALSE(app_.GetLog().Contains("secret"));
  }
}

TEST_F(HttpClientTest, OnlyHttpSchemesAreFetched) {
  auto request = client_.Post("file:///etc/hostname", "secret");
  // Drive returns at once if the request is already done, so this holds whether it fails in Post
  // or during polling.
  ASSERT_TRUE(Drive(*request));
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_TRUE(request->Body().empty());
}

TEST_F(HttpClientTest, ClientShutdownEndsPendingRequests) {
  // A client of its own, so that it can be destroyed while the handle lives on.
  auto client = std::make_unique<HttpClient>();
  auto request = client->Post(server_.Url("/slow"), "secret");
  client->Poll();
  // Destroying the client completes the pending request, so a holder of the handle is not left
  // waiting.
  client.reset();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_EQ(request->Error(), "HTTP client shut down");
  request.reset();  // must not touch the gone client
}

}  // namespace
