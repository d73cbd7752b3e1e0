/*
 * Runs a RelayServer with no sockets and no real clock: packets go in by PeerId, time moves only
 * through Advance, and what the server sends or drops is kept in RecordingOutput. The helpers
 * encode a message, hand it to the server and at once decode the newest recorded answer of the
 * wanted type, so they rely on the server answering within the call. A room needs Host before
 * Join.
 */
#pragma once

// The relay logic driven by hand: a recording output and a fixture with a server and helpers
// that say Hello, host, join and read the answers.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "relay/relay_server.h"

namespace relaytest {

using net::Channel;
using net::MsgType;
using relay::PeerId;

struct Sent {
  PeerId peer;
  Channel channel;
  std::vector<uint8_t> data;
};

struct RecordingOutput : relay::RelayOutput {
  std::vector<Sent> sent;
  std::vector<std::pair<PeerId, net::DisconnectCode>> dropped;
  // Set by a test to fake a backlog: 5u << 20 reports 5,242,880 bytes. Nothing here drains it, so
  // it holds until the test changes it.
  std::map<PeerId, size_t> queued;
  int manyCalls = 0;

  void Send(PeerId peer, Channel ch, std::span<const uint8_t> data) override {
    sent.push_back({peer, ch, {data.begin(), data.end()}});
  }
  // Sending to three peers adds one to manyCalls but three entries to sent, so To and BytesTo see
  // each receiver.
  void SendToMany(std::span<const PeerId> peers, Channel ch,
                  std::span<const uint8_t> data) override {
    ++manyCalls;
    for (PeerId p : peers) Send(p, ch, data);
  }
  // Only records the drop; a test that wants the link gone calls OnPeerDisconnected itself.
  void Disconnect(PeerId peer, net::DisconnectCode code) override {
    dropped.emplace_back(peer, code);
  }
  size_t QueuedBytes(PeerId peer) const override {
    auto it = queued.find(peer);
    return it == queued.end() ? 0 : it->second;
  }

  std::vector<Sent> To(PeerId p, MsgType type) const {
    std::vector<Sent> out;
    for (auto& s : sent) {
      MsgType t;
      if (s.peer == p && net::PeekType(s.data, t) && t == type) out.push_back(s);
    }
    return out;
  }
  size_t BytesTo(PeerId p) const {
    size_t n = 0;
    for (auto& s : sent)
      if (s.peer == p) n += s.data.size();
    return n;
  }
};

class RelayHarness : public ::testing::Test {
 protected:
  explicit RelayHarness(relay::RelayOptions options) : server(out, std::move(options)) {}

  void Packet(PeerId p, const std::vector<uint8_t>& data, Channel ch = Channel::Reliable) {
    server.OnPacket(p, ch, data, now);
  }
  // Connects the peer as well, and Host and Join both call it, so don't call it before them for
  // the same peer.
  void Hello(PeerId p, const std::string& region = "eu", const std::string& address = "") {
    server.OnPeerConnected(p, now, address);
    Packet(p, net::Encode(net::HelloMsg{net::kProtocolVersion, region, ""}));
  }
  // Runs one Update however long the step: twenty calls with 0.25 give the server twenty updates
  // over five seconds, one call with 5 gives a single one.
  void Advance(double seconds) {
    now += seconds;
    server.Update(now);
  }
  bool Dropped(PeerId p, net::DisconnectCode code) const {
    for (auto& d : out.dropped)
      if (d.first == p && d.second == code) return true;
    return false;
  }
  bool DroppedAtAll(PeerId p) const {
    for (auto& d : out.dropped)
      if (d.first == p) return true;
    return false;
  }
  void Host(PeerId p, const std::string& name = "ROOM1", uint32_t max = 8) {
    Hello(p);
    Packet(p, net::Encode(net::CreateSessionMsg{name, max, true, true, {}}));
  }
  uint32_t RequestIdFor(PeerId host) {
    auto reqs = out.To(host, MsgType::ConnectRequest);
    net::ConnectRequestMsg m;
    EXPECT_TRUE(!reqs.empty() && net::Decode(reqs.back().data, m));
    return m.requestId;
  }
  // A client joins and the host accepts; returns the client's player id.
  uint32_t Join(PeerId host, PeerId client, const std::string& name = "ROOM1") {
    Hello(client);
    Packet(client, net::Encode(net::JoinSessionMsg{name, {'t'}}));
    Packet(host, net::Encode(net::ConnectAnswerMsg{RequestIdFor(host), true}));
    auto res = out.To(client, MsgType::JoinResult);
    net::JoinResultMsg m;
    EXPECT_TRUE(!res.empty() && net::Decode(res.back().data, m));
    return m.playerId;
  }
  // Invalid also stands for no answer or one that fails to decode. If the last join went
  // unanswered, this returns the status of an earlier one.
  net::JoinStatus LastJoin(PeerId client) {
    auto res = out.To(client, MsgType::JoinResult);
    net::JoinResultMsg m;
    if (res.empty() || !net::Decode(res.back().data, m)) return net::JoinStatus::Invalid;
    return m.status;
  }

  // Must stay declared before server, which is constructed with it: members are built in this
  // order and destroyed in reverse.
  RecordingOutput out;
  relay::RelayServer server;
  double now = 0;
};

}  // namespace relaytest
