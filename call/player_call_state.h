#pragma once

#include <cstdint>

#include "net/net_codec.h"
#include "net/wire.h"

namespace game {

// One player's place in the room's call, as the host keeps it.
struct PlayerCallState {
  int32_t PlayerID = 0;
  bool IsMicActive = false;
  bool IsVideoActive = false;
  bool isInCall = false;

  bool operator==(const PlayerCallState&) const = default;
};

}  // namespace game

namespace net {

// Four 32-bit words in field order; a flag word other than 0 or 1 is malformed.
template <>
struct NetCodec<game::PlayerCallState> {
  static void Write(WireWriter& w, const game::PlayerCallState& s) {
    w.I32(s.PlayerID);
    w.U32(s.IsMicActive ? 1 : 0);
    w.U32(s.IsVideoActive ? 1 : 0);
    w.U32(s.isInCall ? 1 : 0);
  }
  static bool Read(WireReader& r, game::PlayerCallState& s) {
    uint32_t mic, video, inCall;
    if (!r.I32(s.PlayerID) || !r.U32(mic) || !r.U32(video) || !r.U32(inCall)) return false;
    if (mic > 1 || video > 1 || inCall > 1) return r.Fail();
    s.IsMicActive = mic == 1;
    s.IsVideoActive = video == 1;
    s.isInCall = inCall == 1;
    return true;
  }
};

}  // namespace net
