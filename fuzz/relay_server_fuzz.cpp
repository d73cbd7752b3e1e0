// The relay logic driven by fuzzed peers. Records: [op][peer][len][bytes...]. Some ops send
// well-formed messages built from the record so the fuzzer reaches rooms, joins and kicks
// quickly; the rest send the bytes as they are. Checked: no crash, and a peer that has not
// completed Hello never gets more bytes than it sent.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "net/protocol.h"
#include "relay/relay_server.h"

namespace {

struct Output : relay::RelayOutput {
  struct PeerBytes {
    uint64_t in = 0;
    uint64_t out = 0;
    bool helloOk = false;
    bool gone = false;
  };
  std::map<relay::PeerId, PeerBytes> peers;

  void Send(relay::PeerId peer, net::Channel, std::span<const uint8_t> data) override {
    PeerBytes& p = peers[peer];
    FUZZ_CHECK(!p.gone);
    p.out += data.size();
    if (!p.helloOk) FUZZ_CHECK(p.out <= p.in);
    net::HelloResultMsg hello;
    if (net::Decode(data, hello) && hello.status == net::HelloStatus::Ok) p.helloOk = true;
  }
  void Disconnect(relay::PeerId peer, net::DisconnectCode) override { peers[peer].gone = true; }
};

std::string Name(uint8_t b) {
  return std::string(1, static_cast<char>('A' + b % 4));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Output out;
  relay::RelayOptions options;
  options.regions = {"eu", "us"};
  options.maxQueuedBytesPerPeer = 1 << 16;
  options.maxPeersPerAddress = 3;
  options.lookupBurst = 4;
  options.lobbyListBytes = 2048;
  relay::RelayServer server(out, options);
  double now = 0;
  size_t i = 0;
  while (i + 3 <= size) {
    uint8_t op = data[i];
    relay::PeerId peer = 1 + data[i + 1] % 8;
    size_t len = std::min<size_t>(data[i + 2], size - i - 3);
    std::span<const uint8_t> body(data + i + 3, len);
    i += 3 + len;
    auto& bytes = out.peers[peer];
    if (bytes.gone) continue;
    auto send = [&](const std::vector<uint8_t>& packet, net::Channel ch = net::Channel::Reliable) {
      bytes.in += packet.size();
      server.OnPacket(peer, ch, packet, now);
    };
    uint8_t arg = len ? body[0] : 0;
    switch (op % 12) {
      case 0:
        // Some peers share an address, so the per-address limits are reached too.
        server.OnPeerConnected(peer, now, arg & 1 ? "10.0.0." + std::to_string(arg % 3) : "");
        break;
      case 1:
        server.OnPeerDisconnected(peer, now);
        out.peers.erase(peer);
        break;
      case 2:
        send(net::Encode(net::HelloMsg{net::kProtocolVersion, arg & 1 ? "us" : "eu", ""}));
        break;
      case 3: {
        net::CreateSessionMsg m;
        m.name = Name(arg);
        m.maxPlayers = 1 + arg % 9;
        m.isVisible = arg & 0x40;
        send(net::Encode(m));
        break;
      }
      case 4:
        send(net::Encode(net::JoinSessionMsg{Name(arg), {arg}}));
        break;
      case 5:
        send(net::Encode(net::ConnectAnswerMsg{static_cast<uint32_t>(arg % 4), (arg & 0x80) == 0}));
        break;
      case 6:
        send(net::EncodePayload(net::MsgType::ToAll, body));
        break;
      case 7:
        send(net::EncodePayload(net::MsgType::ToHost, body));
        break;
      case 8:
        send(net::Encode(net::KickMsg{static_cast<uint32_t>(arg % 6)}));
        break;
      case 9:
        send(net::Encode(net::JoinLobbyMsg{arg & 1 ? Name(arg) : ""}));
        break;
      case 10:
        now += arg * 0.05;
        server.Update(now);
        break;
      default:
        // Raw bytes, on either channel.
        bytes.in += body.size();
        server.OnPacket(peer, op & 0x80 ? net::Channel::Unreliable : net::Channel::Reliable, body,
                        now);
        break;
    }
  }
  server.DisconnectAll();
  FUZZ_CHECK(server.PeerCount() == 0);
  return 0;
}
