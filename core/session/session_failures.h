#pragma once

#include <string>

#include "core/room/event_manager.h"
#include "net/net_types.h"
#include "net/transport.h"

namespace game {

// The shutdown reason a client's lost connection to its host ends with.
net::ShutdownReason ShutdownReasonForDisconnect(net::NetDisconnectReason reason);

// The event hub's reason for a framework connect failure.
ConnectFailedReason ToConnectFailedReason(net::NetConnectFailedReason reason);

// "18 (ConnectionTimeout)".
std::string DescribeShutdownReason(net::ShutdownReason reason);

}  // namespace game
