// The reference token service against slow clients, and the app's error texts against hostile
// settings files.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "tests/attack/attack_fixture.h"

namespace attack {
namespace {

// A TCP connection to 127.0.0.1:port from a chosen loopback address.
int ConnectFrom(const std::string& from, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  timeval wait{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  return fd;
}

// Whatever the server says on `fd` until it closes (or five seconds pass).
std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

int StatusOf(const std::string& response) {
  std::smatch m;
  return std::regex_search(response, m, std::regex(R"(^HTTP/1\.1 (\d{3}))")) ? std::stoi(m[1]) : 0;
}

TEST_F(AttackTest, SlowClientsCannotStarveTheTokenService) {
  std::string secretFile = (dir_ / "secret").string();
  std::ofstream(secretFile) << "attack-secret\n";
  Process& service = Start(TOKEN_SERVICE_PATH, {"--port", "0", "--secret-file", secretFile});
  std::string line = service.WaitFor("[token_service] serving ", 5);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << line;
  int port = std::stoi(m[1]);

  // 160 connections from 40 addresses (four each, the cap) that send a request head a byte at
  // a time and never finish it.
  std::vector<int> slow;
  for (int a = 0; a < 40; ++a)
    for (int i = 0; i < 4; ++i) {
      int fd = ConnectFrom("127.0.5." + std::to_string(10 + a), port);
      ASSERT_GE(fd, 0);
      (void)!::send(fd, "P", 1, MSG_NOSIGNAL);
      slow.push_back(fd);
    }
  // Real requests from elsewhere are answered all the while, at once.
  std::string body =
      R"({"packageName":"p","versionCode":5,"appVersion":"1.0.0","platform":"Android"})";
  std::string request =
      "POST /token HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n" + body;
  int answered = 0;
  for (int i = 0; i < 10; ++i) {
    for (int fd : slow) (void)!::send(fd, "O", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    int fd = ConnectFrom("127.0.0." + std::to_string(1 + i % 2), port);
    ASSERT_GE(fd, 0);
    timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::string answer = ReadAll(fd);
    ::close(fd);
    answered += StatusOf(answer) == 200 && answer.find("\"authToken\"") != std::string::npos;
    usleep(100 * 1000);
  }
  EXPECT_EQ(answered, 10);
  // The slow ones were cut off (the slowest first, to make room) or are still waiting, and a
  // fifth from one of their addresses is turned away at once.
  int extra = ConnectFrom("127.0.5.49", port);
  ASSERT_GE(extra, 0);
  EXPECT_EQ(ReadAll(extra), "");
  ::close(extra);
  for (int fd : slow) ::close(fd);
  // Its lines stay few: a handful per kind of refusal, then summaries.
  usleep(300 * 1000);
  EXPECT_LT(LineCount(service), 40u) << service.Output();
  std::printf(
      "token service: %d of 10 real requests answered beside 160 slow connections from "
      "40 addresses\n",
      answered);
}

TEST_F(AttackTest, HostileCloudSettingsGiveOneShortLine) {
  struct Case {
    std::string json;
    std::string shows;
  };
  const Case cases[] = {
      {R"({"regions": {"eu": "127.0.0.1:1\nsession: connected as host"}})",
       "bad host in \"127.0.0.1:1session: connected as host\""},
      {R"({"regions": {"eu": ")" + std::string(900 * 1024, 'h') + R"(:1"}})", "bad host in"},
      {R"({"regions": {"eu": "[::1]:27015"}})", "IPv6 addresses are not supported"},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string file = (dir_ / ("cloud" + std::to_string(i++) + ".json")).string();
    std::ofstream(file) << c.json;
    Process& game = Start(PARTYGAME_PATH, {"--headless", "--cloud", file, "--host", "--data-dir",
                                           dir_.string(), "--seconds", "5"});
    ASSERT_TRUE(game.Wait(10));
    EXPECT_NE(game.ExitCode(), 0);
    std::string out = game.Output();
    EXPECT_NE(out.find(c.shows), std::string::npos) << out.substr(0, 400);
    EXPECT_EQ(game.LinesStartingWith("session: ").size(), 0u) << out.substr(0, 400);
    EXPECT_LT(out.size(), 2000u);
  }
}

}  // namespace
}  // namespace attack
