#include "net/transport.h"

namespace net {

NetDisconnectReason ReasonForDisconnectCode(DisconnectCode code) {
  switch (code) {
    case DisconnectCode::Kicked:
      return NetDisconnectReason::Requested;
    case DisconnectCode::SessionClosed:
    case DisconnectCode::ServerShutdown:
    case DisconnectCode::AuthFailed:
      return NetDisconnectReason::ByRemote;
    case DisconnectCode::QueueOverflow:
      return NetDisconnectReason::SendWindowFull;
    case DisconnectCode::ProtocolError:
      return NetDisconnectReason::SequenceOutOfBounds;
    case DisconnectCode::Timeout:
      return NetDisconnectReason::Timeout;
    case DisconnectCode::None:
      break;
  }
  return NetDisconnectReason::Unknown;
}

const char* ToString(NetDisconnectReason reason) {
  switch (reason) {
    case NetDisconnectReason::Timeout:
      return "Timeout";
    case NetDisconnectReason::Requested:
      return "Requested";
    case NetDisconnectReason::SequenceOutOfBounds:
      return "SequenceOutOfBounds";
    case NetDisconnectReason::SendWindowFull:
      return "SendWindowFull";
    case NetDisconnectReason::ByRemote:
      return "ByRemote";
    case NetDisconnectReason::Unknown:
      break;
  }
  return "Unknown";
}

}  // namespace net
