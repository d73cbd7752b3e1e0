// The connection token a host reads from every stranger that asks to join.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/session/matchmaking_connection_token.h"
#include "engine/text.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string version;
  game::LobbyJoinIntent intent;
  if (!game::MatchmakingConnectionToken::TryParse(std::span<const uint8_t>(data, size), version,
                                                  intent))
    return 0;
  FUZZ_CHECK(size <= game::MatchmakingConnectionToken::MaxTokenBytes);
  FUZZ_CHECK(!engine::text::IsNullOrWhiteSpace(version));
  // What a client would send for that version and intent reads back the same.
  if (version.find(game::MatchmakingConnectionToken::Separator) == std::string::npos) {
    auto again = game::MatchmakingConnectionToken::Create(version, intent);
    std::string v2;
    game::LobbyJoinIntent i2;
    if (again.size() <= game::MatchmakingConnectionToken::MaxTokenBytes) {
      FUZZ_CHECK(game::MatchmakingConnectionToken::TryParse(again, v2, i2));
      FUZZ_CHECK(v2 == version && i2 == intent);
    }
  }
  return 0;
}
