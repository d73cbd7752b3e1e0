/*
 * Translates a relay's disconnect code into the coarser reason a link reports, and both into text.
 * The switches have no default, so a compiler can warn about an enumerator left out, and values
 * outside the enums reach the return after the switch. The text functions return string literals,
 * which callers must not free.
 */
#include "net/transport.h"

namespace net {

NetDisconnectReason ReasonForDisconnectCode(DisconnectCode code) {
  switch (code) {
    case DisconnectCode::Kicked:
      return NetDisconnectReason::Requested;
    case DisconnectCode::SessionClosed:
    case DisconnectCode::ServerShutdown:
    case DisconnectCode::AuthFailed:
    case DisconnectCode::RateLimited:
    case DisconnectCode::TooManyPeers:
      // Five codes end up as this one reason, so telling them apart, for example a refused
      // authentication from a relay shutdown, takes the code itself.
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
  // Reached for None and for a number that matches no enumerator.
  return NetDisconnectReason::Unknown;
}

const char* Describe(DisconnectCode code) {
  switch (code) {
    case DisconnectCode::None:
      return "";
    case DisconnectCode::Kicked:
      return "the host disconnected this player";
    case DisconnectCode::SessionClosed:
      return "the room's host left";
    case DisconnectCode::ServerShutdown:
      return "the relay is shutting down";
    case DisconnectCode::QueueOverflow:
      return "the relay's queue towards this peer overflowed";
    case DisconnectCode::ProtocolError:
      return "this peer sent too many malformed packets";
    case DisconnectCode::AuthFailed:
      return "the custom authentication was refused";
    case DisconnectCode::Timeout:
      return "this peer did not say Hello or join anything in time";
    case DisconnectCode::RateLimited:
      return "this peer sent more than the relay takes from one peer";
    case DisconnectCode::TooManyPeers:
      return "too many connections from this address";
  }
  // Differs from the empty text for None: a value such as 42 did carry a code, just not one listed
  // here.
  return "an unknown code";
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
