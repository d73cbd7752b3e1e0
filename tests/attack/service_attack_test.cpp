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
  Process& service = Start(TOKEN_SERVICE_PATH, {"--port", "0", "--secret-file", secretFile,
                                                "--header-timeout", "2", "--read-timeout", "3"});
  std::string line = service.WaitFor("[token_service] serving ", 5);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << line;
  int port = std::stoi(m[1]);

  // Sixty connections that send a header a byte at a time and never finish it.
  std::vector<int> slow;
  for (int i = 0; i < 60; ++i) {
    int fd = ConnectFrom("127.0.0.5", port);
    ASSERT_GE(fd, 0);
    (void)!::send(fd, "P", 1, MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  // Real requests from elsewhere are answered all the while.
  std::string body =
      R"({"packageName":"p","versionCode":5,"appVersion":"1.0.0","platform":"Android"})";
  std::string request =
      "POST /token HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  for (int i = 0; i < 5; ++i) {
    for (int fd : slow) (void)!::send(fd, "O", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    int fd = ConnectFrom("127.0.0.1", port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::string answer = ReadAll(fd);
    ::close(fd);
    EXPECT_EQ(StatusOf(answer), 200) << answer;
    EXPECT_NE(answer.find("\"authToken\""), std::string::npos);
    usleep(300 * 1000);
  }
  // The slow ones were turned away at once past the cap, or cut off at the header time-out.
  int refused = 0, timedOut = 0;
  for (int fd : slow) {
    int status = StatusOf(ReadAll(fd));
    refused += status == 429;
    timedOut += status == 408;
    ::close(fd);
  }
  EXPECT_EQ(refused + timedOut, 60);
  EXPECT_GE(timedOut, 1);
  EXPECT_LE(timedOut, 4);  // one address holds no more than its cap
  // Its request lines stay few: a handful per address, then a summary.
  EXPECT_LT(LineCount(service), 20u) << service.Output();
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
