#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/transport.h"
#include "relay/enet_client.h"
#include "relay/enet_server.h"

namespace engine {
class App;
}

namespace relay {

// First port the embedded relay tries on 127.0.0.1.
inline constexpr uint16_t kEmbeddedRelayPort = 27100;

struct EmbeddedRelayOptions {
  // Region codes the app lists; each one maps to the single relay port.
  std::vector<std::string> regions = {"eu"};
  uint16_t firstPort = kEmbeddedRelayPort;
  // Ports tried in turn: firstPort .. firstPort + portAttempts - 1.
  int portAttempts = 4;
  // How long another app's relay has to answer a ping before the next port is tried.
  uint32_t probeTimeoutMs = 1000;
  EnetLinkOptions link;
  RelayOptions relay;
};

// The relay of a machine with no cloud configured. The first app binds 127.0.0.1:27100 and
// serves every region there in-process; a later app finds the port taken, pings it with the
// relay protocol and, when a relay answers, uses that one. No threads: the app calls Update()
// once per frame (or Attach()es it as a system), which pumps the relay or the probe.
class EmbeddedRelay {
 public:
  enum class Mode {
    Probing,     // a port was taken; waiting for its relay to answer
    Serving,     // the relay runs in this process
    UsingOther,  // another app's relay answered on Port()
    Failed,      // no port could be served or used
  };

  explicit EmbeddedRelay(EmbeddedRelayOptions options = {});
  // Stops the in-process relay (its peers are disconnected) and detaches.
  ~EmbeddedRelay();
  EmbeddedRelay(const EmbeddedRelay&) = delete;
  EmbeddedRelay& operator=(const EmbeddedRelay&) = delete;

  // Pumps the in-process relay or advances the probe. Call once per frame.
  void Update();
  // Runs Update in the app's network-receive phase. Detach (or destroy this) before the App.
  void Attach(engine::App& app);
  void Detach();

  Mode GetMode() const { return mode_; }
  // Serving or UsingOther: the transport works.
  bool Ready() const { return mode_ == Mode::Serving || mode_ == Mode::UsingOther; }
  uint16_t Port() const { return port_; }
  const std::string& Error() const { return error_; }
  // Every region maps to 127.0.0.1:Port(). Null until Ready().
  std::shared_ptr<net::Transport> Transport() const { return Ready() ? transport_ : nullptr; }
  // The in-process relay while Serving.
  EnetRelayServer* Server() { return server_.get(); }

 private:
  void TryPort();
  void StartProbe();
  void ProbeFailed(const std::string& why);

  EmbeddedRelayOptions options_;
  Mode mode_ = Mode::Failed;
  int attempt_ = 0;
  uint16_t port_ = 0;
  std::string error_;
  std::unique_ptr<EnetRelayServer> server_;
  std::unique_ptr<EnetClientLink> probe_;
  uint32_t probeNonce_ = 0;
  uint32_t probeStartMs_ = 0;
  std::shared_ptr<EnetTransport> transport_;
  engine::App* app_ = nullptr;
  int system_ = 0;
};

}  // namespace relay
