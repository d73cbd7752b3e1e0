// Client inputs on the host: every one simulated once and in order, however they arrive
// (several between two host ticks, several host ticks in one frame, some messages lost), and a
// client that floods inputs costs the host a bounded backlog.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "net/input_queue.h"
#include "net/wire.h"
#include "tests/relay/net_fixture.h"
#include "tests/relay/probe_behaviour.h"

namespace nettest {
namespace {

// What the host simulated for the object's owner, tick by tick.
class InputLog : public net::NetworkBehaviour {
 public:
  std::vector<int32_t> moves;  // 0: no input
  std::vector<bool> pressed;
  void FixedUpdateNetwork() override {
    if (!HasStateAuthority()) return;
    PadInput in;
    bool has = GetInput(in);
    moves.push_back(has ? in.move : 0);
    pressed.push_back(has && in.buttons.IsSet(0));
  }
};

constexpr net::NetworkPrefabId kInputLogTemplate = 20;

// A client link whose unreliable sends a test may drop, and through which it may send raw bytes.
class TappedLink : public net::ClientLink {
 public:
  using Filter = std::function<bool(std::span<const uint8_t>)>;  // true: drop
  TappedLink(std::unique_ptr<net::ClientLink> inner, const Filter* drop)
      : inner_(std::move(inner)), drop_(drop) {}
  void Connect() override { inner_->Connect(); }
  bool Send(net::Channel c, std::span<const uint8_t> d) override {
    if (c == net::Channel::Unreliable && *drop_ && (*drop_)(d)) return true;
    return inner_->Send(c, d);
  }
  void Flush() override { inner_->Flush(); }
  bool Poll(net::TransportEvent& out) override { return inner_->Poll(out); }
  void Disconnect() override { inner_->Disconnect(); }
  net::LinkState State() const override { return inner_->State(); }
  double RttSeconds() const override { return inner_->RttSeconds(); }
  const std::string& Region() const override { return inner_->Region(); }
  net::ClientLink& Inner() { return *inner_; }

 private:
  std::unique_ptr<net::ClientLink> inner_;
  const Filter* drop_;
};

class TappedTransport : public net::Transport {
 public:
  explicit TappedTransport(std::shared_ptr<net::Transport> inner) : inner_(std::move(inner)) {}
  std::vector<std::string> Regions() const override { return inner_->Regions(); }
  std::unique_ptr<net::ClientLink> Open(const std::string& region) override {
    auto link = inner_->Open(region);
    if (!link) return link;
    auto tapped = std::make_unique<TappedLink>(std::move(link), &drop);
    last = tapped.get();
    return tapped;
  }
  void Service() override { inner_->Service(); }
  TappedLink::Filter drop;
  TappedLink* last = nullptr;

 private:
  std::shared_ptr<net::Transport> inner_;
};

// A client's raw input message: newest sequence, then the inputs newest first.
std::vector<uint8_t> InputMessage(uint32_t seq, const std::vector<PadInput>& inputs) {
  net::WireWriter w;
  w.U8(2);
  w.VarU(0);
  w.VarU(seq);
  w.U8(static_cast<uint8_t>(inputs.size()));
  for (const PadInput& in : inputs) {
    net::NetworkInput ni;
    ni.Set(in);
    w.Bytes(ni.Bytes());
  }
  return net::EncodePayload(net::MsgType::ToHost, w.Buffer());
}

bool IsInputMessage(std::span<const uint8_t> packet) {
  net::MsgType type;
  // [version][type][kind]...
  return net::PeekType(packet, type) && type == net::MsgType::ToHost && packet.size() > 2 &&
         packet[2] == 2;
}

class InputTest : public NetFixture {
 protected:
  void RegisterTemplates(net::NetworkConfig& cfg) override {
    cfg.RegisterTemplate(kInputLogTemplate, "InputLog",
                         [](engine::SceneObject& o) { o.AddComponent<InputLog>(); });
  }

  // Host and one client; the client's inputs count up from 1, with a press every fifth.
  void SetUp() override {
    host_ = &AddPeer("host");
    client_ = &AddPeer("client");
    tap_ = std::make_shared<TappedTransport>(cloud_.Transport());
    net::NetworkConfig::Of(*client_->app).SetTransport(tap_);
    ASSERT_TRUE(Host(*host_).Ok);
    ASSERT_TRUE(Join(*client_).Ok);
    client_->rec.input = [this](net::NetworkRunner*, net::NetworkInput& in) {
      PadInput pad{++polled_, {}};
      pad.buttons.Set(0, polled_ % 5 == 0);
      in.Set(pad);
    };
    log_ = host_->runner->Spawn(kInputLogTemplate, {}, {1, 0, 0, 0}, net::PlayerRef(2))
               ->GetBehaviour<InputLog>();
  }

  // Runs `slots` ticks of time: the client steps every `clientTicks` ticks and the host every
  // `hostTicks`, each running that many ticks in one frame.
  void Run(int slots, int clientTicks, int hostTicks) {
    for (int t = 0; t < slots; ++t) {
      if (t % clientTicks == 0) client_->app->Step(clientTicks * kDt);
      if (t % hostTicks == 0) host_->app->Step(hostTicks * kDt);
      cloud_.Advance(kDt);
    }
  }

  // The inputs the host simulated, without the ticks that held the last one (or had none).
  std::vector<int32_t> Simulated() const {
    std::vector<int32_t> out;
    for (int32_t m : log_->moves)
      if (m != 0 && (out.empty() || out.back() != m)) out.push_back(m);
    return out;
  }
  static std::vector<int32_t> Counting(int32_t from, int32_t to) {
    std::vector<int32_t> out;
    for (int32_t m = from; m <= to; ++m) out.push_back(m);
    return out;
  }

  Peer* host_ = nullptr;
  Peer* client_ = nullptr;
  std::shared_ptr<TappedTransport> tap_;
  InputLog* log_ = nullptr;
  int32_t polled_ = 0;
};

TEST_F(InputTest, EveryInputIsSimulatedOnceInOrderHoweverItArrives) {
  struct Case {
    const char* name;
    int clientTicks, hostTicks;
    bool dropEveryOther;  // every other input message lost: the next one's repeats fill in
  };
  const Case cases[] = {
      {"one a tick", 1, 1, false},
      {"two at once", 2, 1, false},
      {"three at once", 3, 1, false},
      {"six at once (two messages)", 6, 1, false},
      {"host runs three ticks", 1, 3, false},
      {"messages lost", 1, 1, true},
      {"host runs two ticks, messages lost", 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sent = 0;
    tap_->drop = [&](std::span<const uint8_t> packet) {
      return c.dropEveryOther && IsInputMessage(packet) && sent++ % 2 == 1;
    };
    const size_t before = log_->moves.size();
    const int32_t first = polled_ + 1;
    Run(240, c.clientTicks, c.hostTicks);
    // Whatever is still on the way is simulated in the next few ticks; then nothing moves on.
    const int32_t last = polled_;
    client_->rec.input = nullptr;
    Run(30, 1, 1);
    std::vector<int32_t> seen;
    for (int32_t m : Simulated())
      if (m >= first) seen.push_back(m);
    EXPECT_EQ(seen, Counting(first, last));
    int presses = 0;
    for (size_t i = before; i < log_->pressed.size(); ++i)
      presses += log_->pressed[i] && (i == 0 || !log_->pressed[i - 1]);
    EXPECT_EQ(presses, last / 5 - (first - 1) / 5);
    tap_->drop = nullptr;
    // Back to the counting input for the next case.
    client_->rec.input = [this](net::NetworkRunner*, net::NetworkInput& in) {
      PadInput pad{++polled_, {}};
      pad.buttons.Set(0, polled_ % 5 == 0);
      in.Set(pad);
    };
  }
}

// A held input repeated in a message goes as an empty one; the host still simulates it whole.
TEST_F(InputTest, HeldInputsArriveWholeThroughLostMessages) {
  int sent = 0;
  tap_->drop = [&](std::span<const uint8_t> packet) {
    return IsInputMessage(packet) && sent++ % 2 == 1;
  };
  // A stick held eight ticks at a time, with a press in the middle of each hold.
  client_->rec.input = [this](net::NetworkRunner*, net::NetworkInput& in) {
    ++polled_;
    PadInput pad{polled_ / 8 + 1, {}};
    pad.buttons.Set(0, polled_ % 8 == 3);
    in.Set(pad);
  };
  Run(240, 1, 1);
  const int32_t last = polled_;
  client_->rec.input = nullptr;
  Run(30, 1, 1);
  auto first = std::find_if(log_->moves.begin(), log_->moves.end(), [](int32_t m) { return m; });
  ASSERT_NE(first, log_->moves.end());
  EXPECT_EQ(std::count(first, log_->moves.end(), 0), 0) << "a tick simulated an empty input";
  EXPECT_EQ(Simulated(), Counting(1, last / 8 + 1));
  int presses = 0;
  for (size_t i = 0; i < log_->pressed.size(); ++i)
    presses += log_->pressed[i] && (i == 0 || !log_->pressed[i - 1]);
  EXPECT_EQ(presses, (last + 5) / 8);  // polled % 8 == 3
}

TEST_F(InputTest, AFloodOfInputsCostsABoundedBacklogAndStaleOnesNothing) {
  Run(60, 1, 1);
  client_->rec.input = nullptr;
  Run(10, 1, 1);
  const int32_t held = log_->moves.back();
  ASSERT_EQ(held, polled_);
  // Far more inputs in one frame than the host simulates in a long while, some malformed.
  net::ClientLink& raw = tap_->last->Inner();
  const uint64_t malformed = host_->runner->GetStats().malformed;
  uint32_t seq = static_cast<uint32_t>(polled_);
  for (int i = 0; i < 40; ++i, seq += 3) {
    std::vector<PadInput> three;
    for (uint32_t k = 0; k < 3; ++k) three.push_back({static_cast<int32_t>(seq + 3 - k), {}});
    raw.Send(net::Channel::Unreliable, InputMessage(seq + 3, three));
  }
  raw.Send(net::Channel::Unreliable, InputMessage(2, {{-1, {}}, {-2, {}}, {-3, {}}}));
  raw.Send(net::Channel::Unreliable, InputMessage(seq + 9, {{-4, {}}, {}, {}, {}}));
  // Stale: sequences the host already simulated.
  raw.Send(net::Channel::Unreliable, InputMessage(static_cast<uint32_t>(held), {{-5, {}}}));
  Run(40, 1, 1);
  EXPECT_EQ(host_->runner->GetStats().malformed, malformed + 2);
  std::vector<int32_t> seen;
  for (int32_t m : Simulated())
    if (m > held || m < 0) seen.push_back(m);
  // Only the newest few of the flood are simulated, in order, and then the last is held.
  ASSERT_FALSE(seen.empty());
  EXPECT_LE(seen.size(), net::InputQueue::kCapacity);
  EXPECT_EQ(seen, Counting(static_cast<int32_t>(seq) - static_cast<int32_t>(seen.size()) + 1,
                           static_cast<int32_t>(seq)));
  EXPECT_TRUE(client_->runner->IsRunning());
}

}  // namespace
}  // namespace nettest
