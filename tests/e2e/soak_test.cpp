// Soak: 50 rooms of 8 peers through one partyrelay process, every peer behind a proxy that
// loses 5% of datagrams and duplicates and reorders some. Reliable streams must arrive whole
// and in order; the relay's memory stays flat; junk thrown at it changes nothing.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>
#include <random>
#include <regex>
#include <thread>

#include "net/protocol.h"
#include "relay/enet_client.h"
#include "tests/e2e/lossy_proxy.h"
#include "tests/support/child_process.h"

namespace e2e {
namespace {

using Process = testsupport::ChildProcess;

using net::Channel;
using net::MsgType;
using Type = net::TransportEvent::Type;

#if defined(__SANITIZE_ADDRESS__)
// Drives 400 peers through one relay process from a single-threaded loop. Each pass pumps the
// proxy, then Drive feeds a peer's waiting events to Handle, moves it towards its room and sends a
// few stream messages. Peers of a room share two facts directly in memory: hostReady lets the
// clients join, and the host's joined count holds back streaming until the room is full. Each
// stream message carries its number, so a loss, repeat or swap shows as a mismatch at the
// receiver. The loop ends when every peer is done, one has failed, or time runs out.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC defines a macro for the sanitizer while Clang answers through __has_feature. The test is
// nested because a preprocessor without __has_feature could not parse the call in the same
// condition.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr int kRooms = 50;
constexpr int kPeersPerRoom = 8;
// A sanitizer build is several times slower: it streams a quarter as much in the same time.
constexpr uint32_t kHostMessages = kAddressSanitizer ? 500 : 2000;  // host -> all, per room
// In a normal build each host receives 7 * 200 = 1400 messages and sends 2000, each of which goes
// to seven clients.
constexpr uint32_t kClientMessages = kAddressSanitizer ? 50 : 200;  // each client -> host

// Writes the number in the first four bytes, lowest byte first, and fills the rest with its lowest
// byte. For 258 the payload starts 2, 1, 0, 0 and the filler is all 2.
std::vector<uint8_t> Sequenced(uint32_t seq, size_t filler) {
  std::vector<uint8_t> p(4 + filler, static_cast<uint8_t>(seq));
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(seq >> (8 * i));
  return p;
}

// Reverses Sequenced. A payload too short for a number gives UINT32_MAX, which no stream here
// reaches, so it counts as out of order. The last byte is widened to unsigned before the shift, as
// 128 or more would run into the sign bit of an int.
uint32_t SeqOf(std::span<const uint8_t> payload) {
  if (payload.size() < 4) return UINT32_MAX;
  return payload[0] | payload[1] << 8 | payload[2] << 16 | static_cast<uint32_t>(payload[3]) << 24;
}

struct Room;

// A host goes Connecting, Hello, Creating, Ready; a client goes Connecting, Hello, WaitingForHost,
// Joining, Ready. Failed can follow any of these and is final.
struct SoakPeer {
  enum class Step { Connecting, Hello, Creating, WaitingForHost, Joining, Ready, Failed };
  std::unique_ptr<relay::EnetClientLink> link;
  Room* room = nullptr;
  bool isHost = false;
  Step step = Step::Connecting;
  // Also the number of the next message to send, so it may only grow after a successful send.
  uint32_t sent = 0;
  uint32_t nextFromHost = 0;              // client
  // The next number expected from each player, which equals how many have arrived in order.
  // Players are tracked apart because their streams may interleave freely.
  std::map<uint32_t, uint32_t> nextFrom;  // host: per player id
  int joined = 0;                         // host
  std::string failure;
};

// The peers are not owned here; the test's own vector owns them. Peers point back at their room,
// so a room must not move once peers exist.
struct Room {
  std::string name;
  std::string region;
  std::vector<SoakPeer*> peers;  // [0] is the host
  bool hostReady = false;
};

class Soak : public ::testing::Test {
 protected:
  // Keeps the first reason only, since later errors are often mere consequences of it.
  void Fail(SoakPeer& p, const std::string& why) {
    if (p.step == SoakPeer::Step::Failed) return;
    p.step = SoakPeer::Step::Failed;
    p.failure = p.room->name + (p.isHost ? " host: " : " client: ") + why + " (sent " +
                std::to_string(p.sent) + ", got " + std::to_string(p.nextFromHost) + ")";
  }

  // Advances one peer by one event. Messages are answered from here, except the join request,
  // which Drive sends because it depends on another peer's progress.
  void Handle(SoakPeer& p, const net::TransportEvent& e) {
    if (e.type == Type::Disconnected || e.type == Type::ConnectFailed)
      return Fail(p, std::string("link ended: ") + net::ToString(e.reason));
    if (e.type == Type::Connected) {
      p.link->Send(Channel::Reliable,
                   net::Encode(net::HelloMsg{net::kProtocolVersion, p.room->region, ""}));
      p.step = SoakPeer::Step::Hello;
      return;
    }
    MsgType type;
    if (!net::PeekType(e.data, type)) return Fail(p, "undecodable packet");
    switch (type) {
      case MsgType::HelloResult: {
        net::HelloResultMsg m;
        if (!net::Decode(e.data, m) || m.status != net::HelloStatus::Ok)
          return Fail(p, "hello refused");
        if (p.isHost) {
          net::CreateSessionMsg c;
          c.name = p.room->name;
          p.link->Send(Channel::Reliable, net::Encode(c));
          p.step = SoakPeer::Step::Creating;
        } else {
          // The room may not exist yet, so a client waits for its host instead of risking a
          // refused join.
          p.step = SoakPeer::Step::WaitingForHost;
        }
        return;
      }
      case MsgType::CreateResult: {
        net::CreateResultMsg m;
        if (!net::Decode(e.data, m) || m.status != net::CreateStatus::Ok)
          return Fail(p, "create refused");
        p.step = SoakPeer::Step::Ready;
        // Releases the clients of this room; each sends its join the next time Drive reaches it.
        p.room->hostReady = true;
        return;
      }
      case MsgType::ConnectRequest: {
        net::ConnectRequestMsg m;
        if (!net::Decode(e.data, m)) return Fail(p, "bad connect request");
        // The host accepts everyone; the request id is echoed so the answer can be matched to its
        // request.
        p.link->Send(Channel::Reliable, net::Encode(net::ConnectAnswerMsg{m.requestId, true}));
        return;
      }
      case MsgType::PlayerJoined:
        p.joined++;
        return;
      case MsgType::JoinResult: {
        net::JoinResultMsg m;
        if (!net::Decode(e.data, m) || m.status != net::JoinStatus::Ok)
          return Fail(p, "join refused " + std::to_string(static_cast<int>(m.status)));
        p.step = SoakPeer::Step::Ready;
        return;
      }
      case MsgType::FromHost: {
        std::span<const uint8_t> payload;
        if (!net::DecodePayload(e.data, MsgType::FromHost, payload))
          return Fail(p, "bad stream packet");
        uint32_t seq = SeqOf(payload);
        // Only the exact next number passes. When 6 is expected, a repeated 5 and an early 7 both
        // fail the peer.
        if (seq != p.nextFromHost)
          return Fail(p, "stream out of order: got " + std::to_string(seq) + ", expected " +
                             std::to_string(p.nextFromHost));
        p.nextFromHost++;
        return;
      }
      case MsgType::FromClient: {
        uint32_t player;
        std::span<const uint8_t> payload;
        if (!net::DecodePayloadFor(e.data, MsgType::FromClient, player, payload))
          return Fail(p, "bad client packet");
        // A player seen for the first time gets an entry of 0, so its first message has to carry
        // number 0.
        uint32_t& next = p.nextFrom[player];
        if (SeqOf(payload) != next) return Fail(p, "client stream out of order");
        next++;
        return;
      }
      default:
        return;
    }
  }

  void Drive(SoakPeer& p) {
    net::TransportEvent e;
    while (p.step != SoakPeer::Step::Failed && p.link->Poll(e)) Handle(p, e);
    if (p.step == SoakPeer::Step::WaitingForHost && p.room->hostReady) {
      p.link->Send(Channel::Reliable, net::Encode(net::JoinSessionMsg{p.room->name, {}}));
      p.step = SoakPeer::Step::Joining;
    }
    if (p.step != SoakPeer::Step::Ready) return;
    // The host counts seven joins before anyone streams. Otherwise a client that came in after
    // message 9 would expect 0, receive 10 and fail.
    bool everyoneIn = p.room->peers[0]->joined == kPeersPerRoom - 1;
    if (!everyoneIn) return;
    uint32_t total = p.isHost ? kHostMessages : kClientMessages;
    for (int burst = 0; burst < 4 && p.sent < total; ++burst) {
      auto payload = Sequenced(p.sent, p.isHost ? 60 : 20);
      auto packet = net::EncodePayload(p.isHost ? MsgType::ToAll : MsgType::ToHost, payload);
      // If the link does not take the packet, sent stays as it is and the same number is tried
      // again on the next pass. At most four messages go out per pass, so no peer holds up the
      // others.
      if (!p.link->Send(Channel::Reliable, packet)) break;
      p.sent++;
    }
  }

  // A client is done when it has sent and received everything. The host also needs seven separate
  // streams, because checking the counts alone would pass for players it has not heard from yet.
  bool Done(const SoakPeer& p) const {
    if (p.step != SoakPeer::Step::Ready) return false;
    if (!p.isHost) return p.nextFromHost == kHostMessages && p.sent == kClientMessages;
    if (p.sent != kHostMessages || p.nextFrom.size() != kPeersPerRoom - 1) return false;
    for (auto& [player, next] : p.nextFrom)
      if (next != kClientMessages) return false;
    return true;
  }
};

TEST_F(Soak, FiftyRoomsOfEightThroughALossyPathKeepEveryStreamWholeAndInOrder) {
  // Each peer has its own socket and the proxy two per peer.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // 400 peers need 400 sockets and the proxy another 800, which is more than a common soft limit
  // of 1024. The soft limit is raised no further than the hard one allows; if that is below 2048
  // the test is skipped.
  if (files.rlim_cur < 2048 && files.rlim_max >= 2048) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur < 2048) GTEST_SKIP() << "needs 2048 open files";

  // Every peer comes from 127.0.0.1 here, so the limits per address are lifted.
  Process relay(PARTYRELAY_PATH,
                {"--regions", "eu=0,us=0", "--status-interval", "2", "--peer-timeout-ms", "20000",
                 "--max-peers-per-address", "0", "--lookup-burst", "1000", "--address-lookup-burst",
                 "1000", "--max-rooms-per-address", "0"});
  std::string line = relay.WaitFor("[partyrelay] serving", 5);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(line, m, std::regex(R"(eu=127\.0\.0\.1:(\d+), us=127\.0\.0\.1:(\d+))")))
      << relay.Output();
  // Index 0 is eu and 1 is us, matching the r % 2 used for the rooms below.
  uint16_t ports[2] = {static_cast<uint16_t>(std::stoi(m[1])),
                       static_cast<uint16_t>(std::stoi(m[2]))};

  LossyProxy proxy({});
  // Created at full size, so the pointers that peers keep to their rooms stay valid.
  std::vector<Room> rooms(kRooms);
  std::vector<std::unique_ptr<SoakPeer>> peers;
  relay::EnetLinkOptions linkOptions;
  linkOptions.connectTimeoutMs = 10000;
  // At this volume and loss a reliable command may need many resends; ENet gives up only
  // when one has gone unacknowledged this long.
  linkOptions.timeoutMinMs = 10000;
  linkOptions.timeoutMaxMs = 20000;
  for (int r = 0; r < kRooms; ++r) {
    Room& room = rooms[r];
    room.name = "SOAK" + std::to_string(r);
    room.region = r % 2 ? "us" : "eu";
    for (int i = 0; i < kPeersPerRoom; ++i) {
      auto p = std::make_unique<SoakPeer>();
      p->room = &room;
      p->isHost = i == 0;
      // Each peer needs its own route, since a route remembers only one client address to send
      // answers to. The link then connects to the proxy's front port instead of the relay's.
      uint16_t front = proxy.AddRoute(ports[r % 2]);
      ASSERT_NE(front, 0);
      p->link = std::make_unique<relay::EnetClientLink>(
          net::RegionEndpoint{room.region, "127.0.0.1", front}, linkOptions);
      p->link->Connect();
      room.peers.push_back(p.get());
      peers.push_back(std::move(p));
    }
  }

  // Junk straight at the relay's ports: raw datagrams, and a connected peer sending garbage.
  std::mt19937 rng(7);
  int junkFd = socket(AF_INET, SOCK_DGRAM, 0);
  size_t junkBytesSent = 0;
  // Goes straight to the relay without the proxy, so its disconnect cannot be put down to
  // simulated loss.
  relay::EnetClientLink junkLink({"eu", "127.0.0.1", ports[0]}, linkOptions);
  junkLink.Connect();
  bool junkDropped = false;

  long rssStart = -1, rssMid = -1;
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  size_t done = 0;
  int loops = 0;
  while (elapsed() < 45) {
    proxy.Pump();
    done = 0;
    bool anyFailed = false;
    for (auto& p : peers) {
      Drive(*p);
      done += Done(*p);
      anyFailed |= p->step == SoakPeer::Step::Failed;
      // Sends what Drive has queued in this pass.
      p->link->Flush();
    }
    if (anyFailed || done == peers.size()) break;
    // Every 50th pass adds 20 datagrams of 1 to 1200 bytes. The size is checked before a burst, so
    // the total stays below 424,000 bytes.
    if (++loops % 50 == 0 && junkBytesSent < 400'000) {
      for (int k = 0; k < 20; ++k) {
        std::vector<uint8_t> junk(1 + rng() % 1200);
        for (auto& b : junk) b = static_cast<uint8_t>(rng());
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(ports[k % 2]);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(junkFd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        junkBytesSent += junk.size();
        // The same bytes also go out as a proper reliable packet, so they get past the connection
        // layer and reach the relay's message decoding.
        if (junkLink.State() == net::LinkState::Connected) junkLink.Send(Channel::Reliable, junk);
      }
    }
    net::TransportEvent je;
    while (junkLink.Poll(je))
      if (je.type == Type::Disconnected) junkDropped = true;
    // Memory once every room is streaming, and again later.
    if (rssStart < 0 && peers[0]->sent > 0) rssStart = relay.ResidentKb();
    // Taken when the first room's host has sent half its stream, 1000 of 2000 messages in a normal
    // build. Like the first sample it is taken once, with -1 meaning not yet.
    if (rssMid < 0 && peers[0]->sent >= kHostMessages / 2) rssMid = relay.ResidentKb();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  long rssEnd = relay.ResidentKb();

  std::vector<std::string> failures;
  for (auto& p : peers)
    if (!p->failure.empty()) failures.push_back(p->failure);
  // Checked before the count of finished peers, so a broken stream is reported with its cause and
  // not just as a run that fell short.
  ASSERT_TRUE(failures.empty()) << failures.size() << " peers failed, first: " << failures[0];
  size_t ready = 0;
  for (auto& p : peers) ready += p->step == SoakPeer::Step::Ready;
  ASSERT_EQ(done, peers.size()) << "only " << done << " of " << peers.size()
                                << " peers finished in time (" << ready << " were in their rooms)";
  const auto& stats = proxy.GetStats();
  // Without these floors the test could pass over a path that disturbed nothing.
  EXPECT_GT(stats.lost, 100u);
  EXPECT_GT(stats.duplicated, 20u);
  EXPECT_GT(stats.delayed, 20u);

  // The junk peer is dropped for its malformed packets; raw junk gets no answer worth having.
  EXPECT_TRUE(junkDropped);
  uint8_t buf[2048];
  size_t junkBytesBack = 0;
  ssize_t n;
  // Reads without blocking until the socket is empty. The relay may answer junk, but not with more
  // bytes than it was sent.
  while ((n = recv(junkFd, buf, sizeof buf, MSG_DONTWAIT)) > 0)
    junkBytesBack += static_cast<size_t>(n);
  close(junkFd);
  EXPECT_LE(junkBytesBack, junkBytesSent);

  // Memory flat while streaming: the second half of the messages adds nothing worth noting.
  // (An address-sanitizer build keeps freed memory in quarantine, so RSS says nothing there.)
  ASSERT_GT(rssStart, 0);
  ASSERT_GT(rssMid, 0);
  if (!kAddressSanitizer) {
    // The values are in kB, so the limits are 4 MB of growth since the midpoint and 16 MB since
    // streaming began.
    EXPECT_LT(rssEnd - rssMid, 4 * 1024)
        << "RSS kB: start " << rssStart << ", mid " << rssMid << ", end " << rssEnd;
    EXPECT_LT(rssEnd - rssStart, 16 * 1024);
  }
  // After all the junk and load the relay must still stop in order, with status 0.
  relay.Kill(SIGTERM);
  ASSERT_TRUE(relay.Wait(5));
  EXPECT_EQ(relay.ExitCode(), 0) << relay.Output();
  std::printf(
      "soak: %zu peers done in %.1f s; proxy lost %llu, duplicated %llu, delayed %llu; "
      "relay RSS %ld -> %ld -> %ld kB\n",
      peers.size(), elapsed(), static_cast<unsigned long long>(stats.lost),
      static_cast<unsigned long long>(stats.duplicated),
      static_cast<unsigned long long>(stats.delayed), rssStart, rssMid, rssEnd);
}

}  // namespace
}  // namespace e2e
