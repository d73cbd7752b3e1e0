#pragma once

#include <cstddef>
#include <string>

#include "net/protocol.h"
#include "relay/session_directory.h"

namespace relay {

struct LobbyAnswer {
  net::SessionListMsg message;
  size_t listedBytes = 0;  // encoded bytes of the listings
};

// A browser's list within `maxBytes` of listings: the directory's order (the named session
// first, then the ones the browser prefers, oldest first, then the newest open ones), cut where
// the next listing would pass the budget or the protocol's count limit, and marked truncated
// when anything was left out. The named session is always in.
LobbyAnswer BuildLobbyAnswer(const SessionDirectory& directory, const std::string& region,
                             const ListRequest& request, size_t maxBytes);

}  // namespace relay
