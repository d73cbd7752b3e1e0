/*
 * Gives an app a relay on the loopback address, either by serving one itself or by using one that
 * already answers there. The constructor tries ports in turn; when one cannot be opened it starts
 * a probe and returns, and Update then carries the search on from frame to frame. mode_ says which
 * stage this is in: Serving, Probing, UsingOther or Failed. transport_ is set on reaching Serving
 * or UsingOther, and maps each region to the one port found.
 */
#include "relay/embedded_relay.h"

#include <chrono>

#include "engine/app.h"
#include "engine/log.h"
#include "net/protocol.h"

namespace relay {
namespace {

constexpr const char* kLoopbackHost = "127.0.0.1";

// The cast keeps the low 32 bits, so the value wraps after about 49.7 days and suits only short
// intervals.
uint32_t NowMs() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

EmbeddedRelay::EmbeddedRelay(EmbeddedRelayOptions options) : options_(std::move(options)) {
  if (options_.portAttempts < 1) options_.portAttempts = 1;
  TryPort();
}

EmbeddedRelay::~EmbeddedRelay() {
  // Detach comes first because the registered system captures this object and must not run once
  // its members are going away.
  Detach();
  probe_.reset();
  if (server_) server_->Shutdown(100);
}

void EmbeddedRelay::TryPort() {
  while (attempt_ < options_.portAttempts) {
    // The counter is a member so that a later call, after a failed probe, goes on with the next
    // port instead of starting over.
    int offset = attempt_++;
    // Stops before the cast to 16 bits could wrap to a low port: from 65534 only 65534 and 65535
    // are tried.
    if (options_.firstPort + offset > 65535) break;
    port_ = static_cast<uint16_t>(options_.firstPort + offset);
    EnetServerOptions o;
    o.bindHost = kLoopbackHost;
    // One port for every region: the Hello names the region.
    o.ports = {{"", port_}};
    o.relay = options_.relay;
    o.relay.regions = options_.regions;
    // Every peer of a machine's own relay comes from 127.0.0.1: a cap per address would count
    // the machine, not a person. Per-link limits still hold.
    o.relay.limitPerAddress = false;
    std::string fault;
    server_ = EnetRelayServer::Create(o, fault);
    if (server_) {
      mode_ = Mode::Serving;
      net::CloudSettings settings;
      for (auto& r : options_.regions) settings.regions.push_back({r, kLoopbackHost, port_});
      transport_ = std::make_shared<EnetTransport>(std::move(settings), options_.link);
      engine::LogInfo("[EmbeddedRelay] Serving every region on " + std::string(kLoopbackHost) +
                      ":" + std::to_string(port_));
      return;
    }
    // Taken: maybe by another app's relay.
    StartProbe();
    if (mode_ == Mode::Probing) return;
  }
  mode_ = Mode::Failed;
  error_ = "no free or answering relay port from " + std::to_string(options_.firstPort);
  engine::LogError("[EmbeddedRelay] " + error_);
}

void EmbeddedRelay::StartProbe() {
  net::RegionEndpoint endpoint{options_.regions.empty() ? std::string("eu") : options_.regions[0],
                               kLoopbackHost, port_};
  EnetLinkOptions linkOptions = options_.link;
  linkOptions.connectTimeoutMs = options_.probeTimeoutMs;
  probe_ = std::make_unique<EnetClientLink>(endpoint, linkOptions);
  probe_->Connect();
  // The nonce ties a pong to this probe. The port is widened before the shift, since a large one
  // would overflow a signed int.
  probeNonce_ = NowMs() ^ (static_cast<uint32_t>(port_) << 16) ^ 0x5A17u;
  probeStartMs_ = NowMs();
  mode_ = Mode::Probing;
}

void EmbeddedRelay::ProbeFailed(const std::string& why) {
  engine::LogInfo("[EmbeddedRelay] Port " + std::to_string(port_) + " is taken and " + why +
                  "; trying the next one");
  probe_.reset();
  // This may start a probe on another port, or leave the mode at Serving or Failed.
  TryPort();
}

void EmbeddedRelay::Update() {
  if (mode_ == Mode::Serving) {
    server_->Poll(0);
    return;
  }
  if (mode_ != Mode::Probing) return;
  net::TransportEvent event;
  while (probe_ && probe_->Poll(event)) {
    switch (event.type) {
      case net::TransportEvent::Type::Connected:
        // The ping goes out on both channels, and the first matching pong on either settles it.
        probe_->Send(net::Channel::Unreliable, net::Encode(net::PingMsg{probeNonce_, 0}));
        probe_->Send(net::Channel::Reliable, net::Encode(net::PingMsg{probeNonce_, 0}));
        probe_->Flush();
        break;
      case net::TransportEvent::Type::Received: {
        net::PongMsg pong;
        // Anything else received is ignored, and the probe goes on until it gets its pong, loses
        // the link or runs out of time.
        if (net::Decode(event.data, pong) && pong.nonce == probeNonce_) {
          probe_->Disconnect();
          probe_.reset();
          mode_ = Mode::UsingOther;
          net::CloudSettings settings;
          for (auto& r : options_.regions) settings.regions.push_back({r, kLoopbackHost, port_});
          transport_ = std::make_shared<EnetTransport>(std::move(settings), options_.link);
          engine::LogInfo("[EmbeddedRelay] Using the relay of another app on " +
                          std::string(kLoopbackHost) + ":" + std::to_string(port_));
          return;
        }
        break;
      }
      case net::TransportEvent::Type::Disconnected:
      case net::TransportEvent::Type::ConnectFailed:
        // Returns at once, because probe_ may now be a new link for another port, and its events
        // belong to a later Update.
        return ProbeFailed("nothing there speaks the relay protocol");
    }
  }
  if (probe_ && NowMs() - probeStartMs_ > options_.probeTimeoutMs)
    ProbeFailed("its owner did not answer a ping");
}

void EmbeddedRelay::Attach(engine::App& app) {
  // Attaching again first removes the earlier system, so Update is not run twice per frame. The
  // app is held by plain pointer: detach before it is destroyed.
  Detach();
  app_ = &app;
  system_ = app.AddSystem(engine::FramePhase::NetworkReceive, [this] { Update(); });
}

void EmbeddedRelay::Detach() {
  if (app_) app_->RemoveSystem(system_);
  app_ = nullptr;
  system_ = 0;
}

}  // namespace relay
