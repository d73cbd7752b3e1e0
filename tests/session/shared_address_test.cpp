// Players behind one address (a LAN party, a NAT, a carrier's shared address) under the relay's
// default limits: joins that find their room cost nothing, and a player who keeps typing wrong
// codes is told it is rate limited, not that the cloud timed out.

#include <gtest/gtest.h>

#include "tests/session/session_fixture.h"

namespace sessiontest {
namespace {

relay::LoopbackOptions OneAddress() {
  relay::LoopbackOptions o;
  o.address = "192.168.1.20";  // every app of this cloud shares it; the relay's defaults hold
  return o;
}

class SharedAddressTest : public SessionFixture {
 public:
  SharedAddressTest() : SessionFixture({{"eu", 20}}, OneAddress()) {}
};

TEST_F(SharedAddressTest, TwelveAppsJoinAndLeaveOneRoomInTurnAndAllGetIn) {
  SessionPeer& host = AddPeer("host");
  std::string code = HostRoom(host);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    SessionPeer& p = AddPeer("player" + std::to_string(i));
    JoinRoom(p, code);
    ASSERT_TRUE(StepUntil([&] { return host.RoomPlayers() == 2; })) << p.Log();
    p.In([&] { p.Runner()->Shutdown(true, net::ShutdownReason::Ok); });
    ASSERT_TRUE(StepUntil([&] { return host.RoomPlayers() == 1; }));
  }
  EXPECT_EQ(cloud_.Relay().Stats().lookupsRefused, 0u);

  // Wrong codes are what is counted: a player who keeps guessing is refused for the rate, with
  // a reason of its own.
  SessionPeer& guesser = AddPeer("guesser");
  int notFound = 0;
  const std::string letters = "ABCDEFGHJKLMNPQRSTUV";  // the code alphabet has no I or O
  for (size_t i = 0; i < letters.size() && !guesser.Has("failed 22"); ++i) {
    guesser.MM().TryJoinSession("ZZZ" + letters.substr(i, 1) + "5");
    ASSERT_TRUE(Settle(guesser));
    notFound += guesser.events.back() == "failed 6";
  }
  EXPECT_TRUE(guesser.Has("failed 22")) << guesser.Log();
  EXPECT_GE(notFound, 10);  // the address's allowance: twenty, and a wrong code costs two
  EXPECT_TRUE(guesser.Logged("too many tried from here")) << guesser.Log();
}

}  // namespace
}  // namespace sessiontest
