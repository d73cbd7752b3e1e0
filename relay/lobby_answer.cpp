/*
 * Fills one lobby answer from the directory's listings, in their order, until the count or byte
 * limit stops it.
 */
#include "relay/lobby_answer.h"

namespace relay {

LobbyAnswer BuildLobbyAnswer(const SessionDirectory& directory, const std::string& region,
                             const ListRequest& request, size_t maxBytes) {
  LobbyAnswer answer;
  // Asks for one more than may be sent, so that an extra listing reveals truncation.
  auto listings = directory.List(region, request, net::kMaxSessionsPerList + 1);
  bool named = !request.includeName.empty() && !listings.empty() &&
               listings.front().name == request.includeName;
  for (size_t i = 0; i < listings.size(); ++i) {
    size_t size = net::EncodedListingSize(listings[i]);
    // The named session skips the byte budget, even if it alone exceeds maxBytes.
    bool first = i == 0 && named;
    if (answer.message.sessions.size() == net::kMaxSessionsPerList ||
        (!first && answer.listedBytes + size > maxBytes)) {
      answer.message.truncated = true;
      break;
    }
    answer.listedBytes += size;
    answer.message.sessions.push_back(std::move(listings[i]));
  }
  return answer;
}

}  // namespace relay
