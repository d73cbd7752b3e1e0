/*
 * Names the runner's reasons as text, maps a transport disconnect to a shutdown reason, and
 * converts session properties between the public map and its wire form. Nothing here keeps state,
 * so the functions can be called in any order. The reason switches have no default label: a value
 * that matches no case reaches the return after the switch.
 */
#include "net/net_types.h"

namespace net {

const char* ToString(ShutdownReason reason) {
  switch (reason) {
    case ShutdownReason::Ok:
      return "Ok";
    case ShutdownReason::Error:
      return "Error";
    case ShutdownReason::DisconnectedByRoomLogic:
      return "DisconnectedByRoomLogic";
    case ShutdownReason::RoomClosed:
      return "RoomClosed";
    case ShutdownReason::RoomNotFound:
      return "RoomNotFound";
    case ShutdownReason::InvalidRegion:
      return "InvalidRegion";
    case ShutdownReason::RoomNameAlreadyExists:
      return "RoomNameAlreadyExists";
    case ShutdownReason::RoomIsFull:
      return "RoomIsFull";
    case ShutdownReason::CustomAuthenticationFailed:
      return "CustomAuthenticationFailed";
    case ShutdownReason::CloudConnectionLost:
      return "CloudConnectionLost";
    case ShutdownReason::AlreadyRunning:
      return "AlreadyRunning";
    case ShutdownReason::InvalidArguments:
      return "InvalidArguments";
    case ShutdownReason::ConnectionTimeout:
      return "ConnectionTimeout";
    case ShutdownReason::ConnectionRefused:
      return "ConnectionRefused";
    case ShutdownReason::OperationTimeout:
      return "OperationTimeout";
    case ShutdownReason::OperationCancelled:
      return "OperationCancelled";
    case ShutdownReason::RateLimited:
      return "RateLimited";
  }
  // The enum's numbers have gaps, so a cast value such as 2 matches no case and ends here.
  return "Unknown";
}

ShutdownReason ShutdownReasonFor(NetDisconnectReason reason) {
  switch (reason) {
    case NetDisconnectReason::Timeout:
      return ShutdownReason::ConnectionTimeout;
    case NetDisconnectReason::Requested:
      return ShutdownReason::ConnectionRefused;
    case NetDisconnectReason::ByRemote:
      return ShutdownReason::DisconnectedByRoomLogic;
    case NetDisconnectReason::SequenceOutOfBounds:
    case NetDisconnectReason::SendWindowFull:
    case NetDisconnectReason::Unknown:
      // These three have no closer shutdown reason, so they leave the switch and share the Error
      // result with values outside the enum.
      break;
  }
  return ShutdownReason::Error;
}

const char* ToString(NetConnectFailedReason reason) {
  switch (reason) {
    case NetConnectFailedReason::Timeout:
      return "Timeout";
    case NetConnectFailedReason::ServerFull:
      return "ServerFull";
    case NetConnectFailedReason::ServerRefused:
      return "ServerRefused";
  }
  return "Unknown";
}

SessionProperties ToWire(const SessionPropertyMap& props) {
  SessionProperties out;
  // Only the inner value is copied; the SessionProperty wrapper stays on the API side.
  for (auto& [k, v] : props) out.emplace(k, v.value);
  return out;
}

SessionPropertyMap FromWire(const SessionProperties& props) {
  SessionPropertyMap out;
  for (auto& [k, v] : props) {
    // Starts as integer 0; the assignment replaces type and value together, so a string property
    // comes back as a string.
    SessionProperty p;
    p.value = v;
    out.emplace(k, std::move(p));
  }
  return out;
}

}  // namespace net
