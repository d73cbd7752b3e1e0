// The reference services' HTTP server against slow and greedy clients: one request per
// connection, a cap per address, time-outs for the head and the whole request, a budget for all
// connections that drops the slowest first, and a few lines for each kind of refusal.

#include "tools/token_service/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tokensvc {
namespace {

// A TCP connection to 127.0.0.1:port from a chosen loopback address; closed when it goes.
struct Client {
  int fd = -1;
  Client(const std::string& from, int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~Client() {
    if (fd >= 0) ::close(fd);
  }
  void Send(const std::string& text) { (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
  // What the server says until it closes, or until `seconds` pass.
  std::string ReadAll(double seconds = 3) {
    std::string out;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // The server closed this connection within `seconds`, having said nothing.
  bool ClosedSilently(double seconds = 2) { return ReadAll(seconds).empty(); }
};

std::string Post(const std::string& body, const std::string& extra = "") {
  return "POST /token HTTP/1.1\r\nHost: x\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

int Status(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

class HttpServerTest : public ::testing::Test {
 protected:
  // The server's threads use what the test holds: stopped before it goes.
  void TearDown() override { server_.reset(); }
  void Start(HttpServerOptions o) {
    o.log = [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
    server_ = std::make_unique<HttpServer>(o, [this](const HttpRequest& r) {
      std::lock_guard lock(mutex_);
      seen_.push_back(r);
      return HttpResponse{200, "{\"ok\":true,\"from\":\"" + r.remoteAddress + "\"}"};
    });
    std::string error;
    ASSERT_TRUE(server_->Start("127.0.0.1", 0, error)) << error;
  }
  size_t LinesWith(const std::string& fragment) {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& l : lines_) n += l.find(fragment) != std::string::npos;
    return n;
  }
  static void Wait(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }

  std::unique_ptr<HttpServer> server_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<HttpRequest> seen_;
};

TEST_F(HttpServerTest, AnswersOneRequestPerConnectionAndRefusesLargeBodies) {
  HttpServerOptions o;
  o.maxBodyBytes = 64;
  Start(o);
  Client c("127.0.0.1", server_->Port());
  c.Send(Post("{\"a\":1}", "Authorization: Bearer t0k\r\n"));
  std::string answer = c.ReadAll();
  EXPECT_EQ(Status(answer), 200) << answer;
  EXPECT_NE(answer.find("Connection: close"), std::string::npos);
  EXPECT_NE(answer.find("\"from\":\"127.0.0.1\""), std::string::npos);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].method, "POST");
  EXPECT_EQ(seen_[0].target, "/token");
  EXPECT_EQ(seen_[0].body, "{\"a\":1}");
  EXPECT_EQ(seen_[0].authorization, "Bearer t0k");

  Client big("127.0.0.1", server_->Port());
  big.Send(Post(std::string(100, 'x')));
  EXPECT_EQ(Status(big.ReadAll()), 413);
  EXPECT_EQ(seen_.size(), 1u);
  EXPECT_EQ(server_->Stats().badRequests, 1u);
}

TEST_F(HttpServerTest, SlowHeadsAndBodiesAreAnsweredWithATimeOutAndOneAddressHoldsFew) {
  HttpServerOptions o;
  o.maxConnectionsPerAddress = 2;
  o.headerTimeoutSeconds = 0.3;
  o.readTimeoutSeconds = 0.6;
  Start(o);
  Client head("127.0.0.2", server_->Port()), body("127.0.0.2", server_->Port());
  head.Send("POST /token HTTP/1.1\r\nHo");
  body.Send("POST /token HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n\r\n{");
  Wait(0.1);
  // A third from the same address is turned away at once; another address is served.
  Client third("127.0.0.2", server_->Port());
  EXPECT_TRUE(third.ClosedSilently());
  Client other("127.0.0.3", server_->Port());
  other.Send(Post("{}"));
  EXPECT_EQ(Status(other.ReadAll()), 200);
  EXPECT_EQ(Status(head.ReadAll()), 408);
  EXPECT_EQ(Status(body.ReadAll()), 408);
  EXPECT_EQ(server_->Stats().timedOut, 2u);
  EXPECT_GE(server_->Stats().refusedForAddress, 1u);
  EXPECT_EQ(LinesWith("its head took over 0.3 s"), 1u);
  EXPECT_EQ(LinesWith("its body took over 0.6 s"), 1u);
  EXPECT_EQ(LinesWith("its address has 2 open already"), 1u);
}

TEST_F(HttpServerTest, PastTheBudgetTheSlowestRequestMakesRoomAndLinesStayFew) {
  HttpServerOptions o;
  o.maxConnectionsPerAddress = 1;
  o.maxConnections = 4;
  o.headerTimeoutSeconds = 30;
  o.readTimeoutSeconds = 30;
  Start(o);
  // Four slow heads from four addresses fill the budget; a real request after them takes the
  // place of the slowest (the oldest), which is answered 408, and those after it find room.
  std::vector<std::unique_ptr<Client>> slow;
  for (int i = 0; i < 4; ++i) {
    slow.push_back(std::make_unique<Client>("127.0.1." + std::to_string(i + 1), server_->Port()));
    slow.back()->Send("POST /token HTTP/1.1\r\n");
    Wait(0.05);
  }
  for (int i = 0; i < 3; ++i) {
    Client real("127.0.0." + std::to_string(10 + i), server_->Port());
    real.Send(Post("{}"));
    EXPECT_EQ(Status(real.ReadAll()), 200) << i;
  }
  EXPECT_EQ(Status(slow[0]->ReadAll(1)), 408);
  EXPECT_GE(server_->Stats().droppedSlowest, 1u);  // (a finished request may still be closing)
  EXPECT_EQ(LinesWith("dropped the slowest request, from 127.0.1.1"), 1u);
  // Fifty more slow clients from as many addresses, each dropping the one before it: the
  // lines stay a handful.
  for (int i = 0; i < 50; ++i) {
    slow.push_back(std::make_unique<Client>("127.0.2." + std::to_string(i + 1), server_->Port()));
    slow.back()->Send("POST /token HTTP/1.1\r\n");
    Wait(0.01);
  }
  Wait(0.2);
  EXPECT_GE(server_->Stats().droppedSlowest, 50u);
  EXPECT_LE(LinesWith("dropped the slowest request"), 25u);
}

}  // namespace
}  // namespace tokensvc
