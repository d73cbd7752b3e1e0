#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "net/net_types.h"
#include "net/runner_callbacks.h"

namespace engine {
class App;
}

namespace net {
class NetworkRunner;
struct NetworkRunnerTemplate;
}  // namespace net

namespace game {

struct SessionBrowseResult {
  bool Succeeded = false;
  net::ShutdownReason FailureReason = net::ShutdownReason::Error;
  std::vector<net::SessionInfo> Sessions;
};

// One browse of a region's session lobby on a throw-away runner. Every path shuts the runner
// down and destroys it before the completion runs; destroying the browser does the same.
class SessionLobbyBrowser : public net::INetworkRunnerCallbacks {
 public:
  explicit SessionLobbyBrowser(engine::App& app);
  ~SessionLobbyBrowser() override;
  SessionLobbyBrowser(const SessionLobbyBrowser&) = delete;
  SessionLobbyBrowser& operator=(const SessionLobbyBrowser&) = delete;

  using Completion = std::function<void(const SessionBrowseResult&)>;

  // `includeSession` names one session the list must show even when it is not visible (a
  // private room looked up by its code); empty for an ordinary browse.
  engine::Routine Browse(const net::NetworkRunnerTemplate* runnerTemplate, std::string region,
                         double timeoutSeconds, std::optional<net::AuthenticationValues> authValues,
                         std::string includeSession, Completion completion);
  // A browse for a room to join names what it can join (before Browse): the cloud lists those
  // rooms first, the longest-waiting first.
  void PreferSessions(std::vector<net::PropertyCondition> conditions) {
    preferSessions_ = std::move(conditions);
  }
  // The browse in progress ends with operation cancelled at its next frame; a browse that has
  // not started yet ends at once.
  void Cancel() { _cancelRequested = true; }
  engine::Routine ShutdownRunner();

  bool IsBrowsing() const { return _runner != nullptr; }

  void OnSessionListUpdated(net::NetworkRunner* runner,
                            const std::vector<net::SessionInfo>& sessions) override;
  void OnShutdown(net::NetworkRunner* runner, net::ShutdownReason reason) override;

 private:
  double Now() const;

  engine::App& app_;
  net::NetworkRunner* _runner = nullptr;
  std::vector<net::SessionInfo> _sessions;
  bool _sessionListReceived = false;
  bool _wasShutdown = false;
  net::ShutdownReason _shutdownReason = net::ShutdownReason::Error;
  bool _cancelRequested = false;
  std::vector<net::PropertyCondition> preferSessions_;
};

}  // namespace game
