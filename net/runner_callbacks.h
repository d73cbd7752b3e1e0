#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "net/net_types.h"
#include "net/network_input.h"
#include "net/player_ref.h"

namespace net {

class NetworkRunner;

// A client's connection request, seen by the host. Accept or refuse it inside the callback;
// a request nobody decides is accepted.
class ConnectRequest {
 public:
  void Accept() { decision_ = Decision::Accepted; }
  void Refuse() { decision_ = Decision::Refused; }
  bool IsDecided() const { return decision_ != Decision::None; }
  bool IsRefused() const { return decision_ == Decision::Refused; }

 private:
  enum class Decision { None, Accepted, Refused };
  Decision decision_ = Decision::None;
};

// Callback target of a runner (AddCallbacks / RemoveCallbacks). Every hook is a no-op here.
class INetworkRunnerCallbacks {
 public:
  virtual ~INetworkRunnerCallbacks() = default;
  virtual void OnPlayerJoined(NetworkRunner* /*runner*/, PlayerRef /*player*/) {}
  virtual void OnPlayerLeft(NetworkRunner* /*runner*/, PlayerRef /*player*/) {}
  // Host only.
  virtual void OnConnectRequest(NetworkRunner* /*runner*/, ConnectRequest& /*request*/,
                                std::span<const uint8_t> /*token*/) {}
  virtual void OnShutdown(NetworkRunner* /*runner*/, ShutdownReason /*reason*/) {}
  // A client lost its connection to the host (the relay link went down).
  virtual void OnDisconnectedFromServer(NetworkRunner* /*runner*/, NetDisconnectReason /*reason*/) {
  }
  virtual void OnConnectedToServer(NetworkRunner* /*runner*/) {}
  // A client's start failed to reach the room.
  virtual void OnConnectFailed(NetworkRunner* /*runner*/, NetConnectFailedReason /*reason*/) {}
  // Every delivery replaces the previous list.
  virtual void OnSessionListUpdated(NetworkRunner* /*runner*/,
                                    const std::vector<SessionInfo>& /*sessions*/) {}
  // Asked once per tick on peers that provide input.
  virtual void OnInput(NetworkRunner* /*runner*/, NetworkInput& /*input*/) {}
};

}  // namespace net
