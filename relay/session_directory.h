#pragma once

// Session directory (stable; later changes are additive): each region's lobby list, behind an
// interface so several relay processes of one region can later share it through an outside
// store. The relay keeps the live room state itself; the directory holds only what lobbies list.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/protocol.h"

namespace relay {

// What a browse asks the directory for.
struct ListRequest {
  // Listed first when it exists, even if not visible.
  std::string includeName;
  // Conditions of a browse that looks for a room to join: the visible listings that are open,
  // not full and meet them all come next, the oldest first, so the rooms that have waited
  // longest are never cut by newer ones. Empty: no such ranking.
  std::vector<net::PropertyCondition> prefer;
};

class SessionDirectory {
 public:
  virtual ~SessionDirectory() = default;

  // Adds a listing; false when the region already has a session of that name.
  virtual bool Add(const net::SessionListing& listing) = 0;
  // Replaces the listing of (region, name); false when there is none.
  virtual bool Update(const net::SessionListing& listing) = 0;
  virtual void Remove(const std::string& region, const std::string& name) = 0;
  virtual std::optional<net::SessionListing> Find(const std::string& region,
                                                  const std::string& name) const = 0;
  // The region's listings that a browse sees, at most `max`: the named one first, then those
  // the request prefers (ListRequest), then the other visible open ones newest first, then the
  // visible closed ones newest first (so the rooms a browser can join come before the cap).
  virtual std::vector<net::SessionListing> List(const std::string& region,
                                                const ListRequest& request, size_t max) const = 0;
  std::vector<net::SessionListing> List(const std::string& region, const std::string& includeName,
                                        size_t max) const {
    return List(region, ListRequest{includeName, {}}, max);
  }
  // Counter bumped by every change of a region's list (lobbies push a new list when it moves).
  virtual uint64_t Revision(const std::string& region) const = 0;
  virtual size_t Count() const = 0;
};

// The directory of one relay process.
std::unique_ptr<SessionDirectory> MakeInMemorySessionDirectory();

}  // namespace relay
