// The text front end: command parsing, and the lines a hosted room and a join print.

#include <gtest/gtest.h>

#include <sstream>

#include "core/session/session_console.h"
#include "tests/session/session_fixture.h"

namespace sessiontest {
namespace {

using game::SessionCommand;
using game::SessionConsole;

// Drives the console the way a user would: Parse turns a line into a command or an error text,
// Execute runs a line against an App, and Update, called after each frame, writes what changed as
// "session: " lines to the stream given at construction. The flow tests run real session peers
// from SessionFixture and compare the collected lines. A console has to be updated once before a
// command if the opening phase line is to come first.
TEST(SessionConsoleTest, ParsesCommands) {
  using K = SessionCommand::Kind;
  struct Case {
    const char* line;
    bool ok;
    K kind;
    const char* code;
    int player;
    const char* error;
  };
  // The error column holds the start of the expected text, so the unknown command row can stop
  // before the list of commands. In rejected rows the kind is a filler that is not compared.
  // Blanks and a trailing \r are dropped, the case of a code is kept, and player numbers start at
  // 1.
  const Case cases[] = {
      {"host", true, K::Host, "", 0, ""},
      {"  join   k7pq5 \r", true, K::Join, "k7pq5", 0, ""},
      {"rejoin ABCD5", true, K::ReJoin, "ABCD5", 0, ""},
      {"matchmake", true, K::Matchmake, "", 0, ""},
      {"single-player", true, K::SinglePlayer, "", 0, ""},
      {"kick 3", true, K::Kick, "", 3, ""},
      {"public", true, K::Public, "", 0, ""},
      {"end", true, K::End, "", 0, ""},
      {"", false, K::Host, "", 0, "empty command"},
      {"join", false, K::Host, "", 0, "join needs one value"},
      {"host now", false, K::Host, "", 0, "host takes no value"},
      {"kick two", false, K::Host, "", 0, "kick needs a player number, not 'two'"},
      {"kick 0", false, K::Host, "", 0, "kick needs a player number, not '0'"},
      {"fly\x1b", false, K::Host, "", 0, "unknown command 'fly' (commands: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    auto parsed = SessionConsole::Parse(c.line, error);
    // An assert, since the lines below dereference parsed.
    ASSERT_EQ(parsed.has_value(), c.ok);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    if (!c.ok) continue;
    EXPECT_EQ(parsed->kind, c.kind);
    EXPECT_EQ(parsed->code, c.code);
    EXPECT_EQ(parsed->player, c.player);
  }
}

class SessionConsoleFlowTest : public SessionFixture {
 public:
  // One region only, which the test of a code naming another region relies on.
  SessionConsoleFlowTest() : SessionFixture({{"eu", 20}}) {}
  std::vector<std::string> Lines(const std::ostringstream& out) {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(SessionConsoleFlowTest, PrintsOneLinePerSessionEvent) {
  SessionPeer& host = AddPeer("host");
  SessionPeer& guest = AddPeer("guest");
  std::ostringstream hostOut, guestOut;
  {
    // The inner block destroys both consoles before the host shuts down further below, while both
    // peers and the output streams live on.
    SessionConsole hostConsole(hostOut), guestConsole(guestOut);
    // Runs 60 frames for each second asked for and updates both consoles after every frame, so
    // short-lived states are seen too.
    auto step = [&](double seconds) {
      for (int i = 0; i < seconds * 60; ++i) {
        Frame();
        hostConsole.Update(*host.app);
        guestConsole.Update(*guest.app);
      }
    };
    step(0.1);
    EXPECT_TRUE(hostConsole.Execute(*host.app, "host"));
    step(5);
    std::string code = host.RoomCode();
    EXPECT_TRUE(guestConsole.Execute(*guest.app, "join " + code));
    step(3);
    EXPECT_FALSE(guestConsole.Execute(*guest.app, "warp"));
    // Execute returns true because the line is a known command; the refusal shows up as an output
    // line. For "warp" it returns false.
    EXPECT_TRUE(guestConsole.Execute(*guest.app, "kick 1"));  // not the host: refused
    EXPECT_TRUE(hostConsole.Execute(*host.app, "kick 2"));
    step(1);
    EXPECT_EQ(Lines(hostOut), (std::vector<std::string>{
                                  "session: phase Menu", "session: hosting",
                                  "session: room " + code + " in eu as host", "session: players 1",
                                  "session: connected as host", "session: phase Lobby",
                                  "session: players 2", "session: players 1"}));
    auto guestLines = Lines(guestOut);
    // Guards the iterator range and back() below.
    ASSERT_GE(guestLines.size(), 9u);
    // Only the first three guest lines are compared in order; later ones are looked up wherever
    // they stand.
    EXPECT_EQ(std::vector<std::string>(guestLines.begin(), guestLines.begin() + 3),
              (std::vector<std::string>{"session: phase Menu", "session: joining",
                                        "session: connected as client"}));
    EXPECT_NE(std::find(guestLines.begin(), guestLines.end(), "session: only the host kicks"),
              guestLines.end());
    EXPECT_NE(
        std::find(guestLines.begin(), guestLines.end(), "session: failed 19 (ConnectionRefused)"),
        guestLines.end());
    EXPECT_EQ(guestLines.back(), "session: no room");
  }
  // The consoles are gone; the session manager's events no longer reach them.
  host.In([&] { host.Runner()->Shutdown(true, net::ShutdownReason::Ok); });
  Frames(2);
}

TEST_F(SessionConsoleFlowTest, OutsideTextCannotForgeALine) {
  SessionPeer& p = AddPeer("player");
  std::ostringstream out;
  SessionConsole console(out);
  console.Update(*p.app);
  p.In([&] {
    // Raises the event directly, with line breaks in both texts and a message of over 2000
    // characters.
    p.MM().OnNimbraAuthenticationFailed.Invoke(game::NimbraAuthFailure(
        game::NimbraAuthFailureCode::NetworkOrServerError,
        "DENIED\nsession: room FAKE5 in eu as host",
        "Try later.\r\nsession: connected as host" + std::string(2000, 'x')));
  });
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out.str();  // the phase, then the one login line
  // Line breaks are removed without a replacement, which is why "DENIED" and "session:" run
  // together.
  EXPECT_EQ(lines[1].rfind("session: login failed NetworkOrServerError DENIEDsession: room FAKE5 "
                           "in eu as host: Try later.session: connected as host",
                           0),
            0u);
  // The message alone is longer than this, so it must have been cut.
  EXPECT_LT(lines[1].size(), 1200u);
}

TEST_F(SessionConsoleFlowTest, ABadCodeIsNamedAndTheRoomStays) {
  SessionPeer& host = AddPeer("host");
  std::ostringstream out;
  SessionConsole console(out);
  auto step = [&](double seconds) {
    for (int i = 0; i < seconds * 60; ++i) {
      Frame();
      console.Update(*host.app);
    }
  };
  step(0.1);
  console.Execute(*host.app, "host");
  step(3);
  std::string code = host.RoomCode();
  ASSERT_FALSE(code.empty());
  // Empties the stream so that the lines of hosting do not count in the comparison.
  out.str("");
  // This cloud serves eu only: a code naming another region cannot lead anywhere either.
  console.Execute(*host.app, "join ZZ");
  // The final h is read as H, the character of us. The message repeats the code as typed.
  console.Execute(*host.app, "rejoin k7pqh");
  step(1);
  EXPECT_EQ(Lines(out),
            (std::vector<std::string>{
                "session: joining",
                "session: failed 16 (InvalidArguments): the room code 'ZZ' is not valid",
                "session: joining",
                "session: failed 8 (InvalidRegion): the room code 'k7pqh' names the region us, "
                "which this cloud does not serve"}));
  // Neither refused command made the host leave its room.
  EXPECT_EQ(host.RoomCode(), code);
  // A failure that comes later is not blamed on the command.
  out.str("");
  host.In([&] { host.Runner()->Shutdown(true, net::ShutdownReason::Ok); });
  step(0.1);
  // The reason stands without a text about a room code, unlike the failures above.
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"session: failed 0 (Ok)", "session: no room"}));
}

}  // namespace
}  // namespace sessiontest
