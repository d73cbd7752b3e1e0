/*
 * Stateless translations from the network layer's failure reasons to those the game reports, plus
 * a printable form of a shutdown reason. Both mappings have a fallback for values their switch
 * does not name.
 */
#include "core/session/session_failures.h"

#include <string>

namespace game {

net::ShutdownReason ShutdownReasonForDisconnect(net::NetDisconnectReason reason) {
  switch (reason) {
    case net::NetDisconnectReason::Timeout:
      return net::ShutdownReason::ConnectionTimeout;
    case net::NetDisconnectReason::Requested:
      return net::ShutdownReason::ConnectionRefused;
    case net::NetDisconnectReason::ByRemote:
      return net::ShutdownReason::DisconnectedByRoomLogic;
    // These three share the general Error. Listing them instead of using a default label lets the
    // compiler warn when a new reason is added.
    case net::NetDisconnectReason::SequenceOutOfBounds:
    case net::NetDisconnectReason::SendWindowFull:
    case net::NetDisconnectReason::Unknown:
      break;
  }
  return net::ShutdownReason::Error;
}

ConnectFailedReason ToConnectFailedReason(net::NetConnectFailedReason reason) {
  switch (reason) {
    case net::NetConnectFailedReason::Timeout:
      return ConnectFailedReason::Timeout;
    case net::NetConnectFailedReason::ServerFull:
      return ConnectFailedReason::ServerFull;
    case net::NetConnectFailedReason::ServerRefused:
      return ConnectFailedReason::ServerRefused;
  }
  // Reached only by a value outside the named ones; it is treated as a refusal.
  return ConnectFailedReason::ServerRefused;
}

std::string DescribeShutdownReason(net::ShutdownReason reason) {
  return std::to_string(static_cast<int>(reason)) + " (" + net::ToString(reason) + ")";
}

}  // namespace game
