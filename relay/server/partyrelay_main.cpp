// partyrelay: the relay cloud server.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "relay/auth_token.h"
#include "relay/enet_server.h"
#include "relay/enet_server_options.h"

namespace {

// Set by the signal handler only; the loop polls it.
volatile std::sig_atomic_t stopSignal = 0;

// Only stores the signal number, since little else may be done inside a handler. The main loop
// ends when it sees a nonzero value, and the number later picks the name in the stopping line.
void OnStopSignal(int signal) {
  stopSignal = signal;
}

// Called once the server exists, so Ctrl-C during start-up still ends the process at once by the
// default action. The handlers stay installed through the shutdown, where a second signal merely
// overwrites stopSignal.
void InstallSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed stdout pipe must not kill the relay.
  std::signal(SIGPIPE, SIG_IGN);
}

void PrintLine(const std::string& text) {
  std::fprintf(stdout, "%s\n", text.c_str());
  // Stdout is fully buffered when it goes to a pipe or a file, so without the flush a status line
  // could sit unseen for many intervals.
  std::fflush(stdout);
}

std::string Fixed1(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = relay::ParsePartyRelayArgs(args);
  // Help and version are handled before the parse error, so they win even when another argument is
  // bad. Exit code 2 means bad arguments or a bad secret, 1 that the server could not be created.
  if (parsed.args.showHelp) {
    std::fputs(relay::PartyRelayHelpText().c_str(), stdout);
    return 0;
  }
  if (parsed.args.showVersion) {
    std::printf("partyrelay %s\n", PARTY_VERSION);
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "partyrelay: %s\n", parsed.error.c_str());
    return 2;
  }
  const relay::PartyRelayArgs& a = parsed.args;
  // The relay logic logs through the engine's log; show it and keep no lines in memory.
  engine::CurrentLog().SetEcho(true);
  engine::CurrentLog().SetMaxLines(0);

  relay::AuthSecret secret =
      relay::LoadAuthSecret(a.authSecretFile, std::getenv(relay::kAuthSecretEnv));
  if (!secret.error.empty()) {
    std::fprintf(stderr, "partyrelay: %s\n", secret.error.c_str());
    return 2;
  }
  // Stays null without a secret, which makes the relay accept anonymous peers. The options hold
  // only a raw pointer to it, so it is declared before the server and must outlive it.
  std::unique_ptr<relay::TokenAuthVerifier> verifier;
  if (secret.secret) verifier = std::make_unique<relay::TokenAuthVerifier>(*secret.secret);

  relay::EnetServerOptions options;
  options.bindHost = a.bindHost;
  options.ports = a.regions;
  options.peersPerPort = a.maxPeersPerPort;
  // The lower bound is half the upper one: a peerTimeoutMs of 10000 gives 5000 to 10000.
  options.timeoutMinMs = a.peerTimeoutMs / 2;
  options.timeoutMaxMs = a.peerTimeoutMs;
  // The relay logic needs the region names too, because an empty list there would serve any region
  // a Hello names.
  for (auto& r : a.regions) options.relay.regions.push_back(r.region);
  options.relay.auth = verifier.get();
  a.ApplyLimits(options.relay);

  std::string error;
  auto server = relay::EnetRelayServer::Create(options, error);
  if (!server) {
    std::fprintf(stderr, "partyrelay: %s\n", error.c_str());
    return 1;
  }
  InstallSignalHandlers();

  std::string serving;
  for (size_t i = 0; i < server->PortCount(); ++i) {
    if (i) serving += ", ";
    serving += server->PortRegion(i) + "=" + a.bindHost + ":" + std::to_string(server->Port(i));
  }
  PrintLine("[partyrelay] serving " + serving + " (auth: " +
            (secret.secret ? "tokens, secret from " + secret.source : std::string("anonymous")) +
            ")");

  using Clock = std::chrono::steady_clock;
  auto interval = std::chrono::duration<double>(a.statusIntervalSeconds);
  auto lastStatus = Clock::now();
  // A copy, not a reference: the rates below need the counters as they stood at the last status
  // line.
  relay::RelayStats lastStats = server->Stats();
  while (!stopSignal) {
    server->Poll(10);
    auto now = Clock::now();
    if (now - lastStatus >= interval) {
      // Divides by the time that really passed, as a poll can overrun the interval: 1200 packets
      // in 10.5 seconds print as 114.3.
      double seconds = std::chrono::duration<double>(now - lastStatus).count();
      const relay::RelayStats& s = server->Stats();
      const relay::EnetServerStats& d = server->DriverStats();
      // Sessions and peers are current numbers and the packet rates cover the time since the last
      // line; the other figures are running totals.
      PrintLine("[partyrelay] sessions " + std::to_string(server->Logic().SessionCount()) +
                ", peers " + std::to_string(server->Logic().PeerCount()) + ", packets/s in " +
                Fixed1((s.packetsIn - lastStats.packetsIn) / seconds) + " out " +
                Fixed1((s.packetsOut - lastStats.packetsOut) / seconds) + ", malformed " +
                std::to_string(s.malformed + d.droppedBadChannel + d.droppedWrongRegion) +
                ", auth refused " + std::to_string(s.authRefused) + ", oversized " +
                std::to_string(s.oversized) + ", throttled " + std::to_string(s.throttled) +
                ", dropped for rate " + std::to_string(s.droppedForRate) + ", lookups refused " +
                std::to_string(s.lookupsRefused) + " (" + std::to_string(s.refusalsUnanswered) +
                " dropped unanswered), peers refused " + std::to_string(s.peersRefused) +
                ", rooms refused " + std::to_string(s.roomsRefused));
      lastStats = s;
      lastStatus = now;
    }
  }
  // The peer count is read before Shutdown, while the peers are still connected.
  PrintLine(std::string("[partyrelay] ") + (stopSignal == SIGTERM ? "SIGTERM" : "SIGINT") +
            ": stopping, disconnecting peers: " + std::to_string(server->Logic().PeerCount()));
  server->Shutdown(500);
  server.reset();
  PrintLine("[partyrelay] stopped");
  return 0;
}
