// Version texts from a room's properties (another peer's app version) against ours.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/session/matchmaking_session_policy.h"
#include "fuzz/fuzz_check.h"

// Splits the input at its first newline into a remote and a local version text, then runs both
// through the policy's parsing, comparing and room checks. Without a newline the whole input is
// the remote text and the local one is "1.4.2".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t cut = text.find('\n');
  std::string remote(text.substr(0, cut));
  std::string local = cut == std::string_view::npos ? "1.4.2" : std::string(text.substr(cut + 1));
  using P = game::MatchmakingSessionPolicy;
  if (auto v = P::TryParseVersion(remote)) FUZZ_CHECK(v->count >= 2 && v->count <= 4);
  P::GetCompatibilityVersion(remote);
  P::IsSameMinorVersion(local, remote);
  auto a = P::CompareVersions(local, remote);
  auto b = P::CompareVersions(remote, local);
  // Swapping the arguments must change the result only when both texts parse and the parsed
  // versions differ; texts that merely look different may compare the same both ways.
  if (local != remote && P::TryParseVersion(local) && P::TryParseVersion(remote) &&
      *P::TryParseVersion(local) != *P::TryParseVersion(remote))
    FUZZ_CHECK(a != b);
  net::SessionInfo room;
  room.IsValid = true;
  room.IsOpen = true;
  room.Properties[P::AppVersionPropertyKey] = net::SessionProperty(remote);
  P::IsCompatibleVersion(&room, local);
  P::GetVersionMismatch(&room, local);
  room.Properties[P::CompatibilityVersionPropertyKey] = net::SessionProperty(remote);
  P::IsCompatibleVersion(&room, local);
  P::IsMatchmakingCandidate(&room, local);
  return 0;
}
