/*
 * Keeps the lobby listings of each region in memory, in a vector per region ordered by creation.
 * Adding, replacing and removing a listing bump that region's revision, so a caller can compare
 * revisions to learn whether a list has changed. Browsing copies listings out in ranked order and
 * relies on the vector's order to tell old rooms from new ones.
 */
#include "relay/session_directory.h"

#include <algorithm>
#include <map>

namespace relay {

namespace {

class InMemorySessionDirectory final : public SessionDirectory {
 public:
  bool Add(const net::SessionListing& listing) override {
    auto& region = regions_[listing.region];
    for (auto& s : region.sessions)
      if (s.name == listing.name) return false;
    region.sessions.push_back(listing);
    region.revision++;
    ++count_;
    return true;
  }

  bool Update(const net::SessionListing& listing) override {
    auto it = regions_.find(listing.region);
    if (it == regions_.end()) return false;
    for (auto& s : it->second.sessions) {
      if (s.name != listing.name) continue;
      // Replaced in place, so the room keeps its age rank in List.
      s = listing;
      it->second.revision++;
      return true;
    }
    return false;
  }

  void Remove(const std::string& region, const std::string& name) override {
    auto it = regions_.find(region);
    if (it == regions_.end()) return;
    auto& list = it->second.sessions;
    size_t before = list.size();
    std::erase_if(list, [&](auto& s) { return s.name == name; });
    // Removing an unknown name leaves the revision alone, so it does not look like a change.
    if (list.size() != before) {
      it->second.revision++;
      count_ -= before - list.size();
    }
  }

  std::optional<net::SessionListing> Find(const std::string& region,
                                          const std::string& name) const override {
    auto it = regions_.find(region);
    if (it == regions_.end()) return std::nullopt;
    for (auto& s : it->second.sessions)
      if (s.name == name) return s;
    return std::nullopt;
  }

  std::vector<net::SessionListing> List(const std::string& region, const ListRequest& request,
                                        size_t max) const override {
    std::vector<net::SessionListing> out;
    auto it = regions_.find(region);
    if (it == regions_.end() || max == 0) return out;
    const auto& sessions = it->second.sessions;  // in creation order
    const std::string& named = request.includeName;
    // Needs no check against max, which is at least 1 here.
    if (!named.empty())
      for (auto& s : sessions)
        if (s.name == named) {
          out.push_back(s);
          break;
        }
    // Used by both passes below, to pick listings in the first and skip them in the second, so
    // none appears twice.
    auto preferred = [&](const net::SessionListing& s) {
      return !request.prefer.empty() && s.isVisible && s.isOpen && s.playerCount < s.maxPlayers &&
             net::MeetsConditions(s.properties, request.prefer);
    };
    for (auto s = sessions.begin(); s != sessions.end() && out.size() < max; ++s)
      if (s->name != named && preferred(*s)) out.push_back(*s);
    // With A to E created in that order and all visible, D named, A and C preferred, B and E just
    // open, the result is D, A, C, E, B; a max of 4 cuts B.
    for (bool open : {true, false})
      for (auto s = sessions.rbegin(); s != sessions.rend() && out.size() < max; ++s)
        if (s->isVisible && s->isOpen == open && s->name != named && !preferred(*s))
          out.push_back(*s);
    return out;
  }

  uint64_t Revision(const std::string& region) const override {
    auto it = regions_.find(region);
    // A region's entry stays after its last session is removed, so its revision never falls back
    // to 0.
    return it == regions_.end() ? 0 : it->second.revision;
  }

  size_t Count() const override { return count_; }

 private:
  struct Region {
    std::vector<net::SessionListing> sessions;
    uint64_t revision = 0;
  };
  std::map<std::string, Region> regions_;
  size_t count_ = 0;
};

}  // namespace

std::unique_ptr<SessionDirectory> MakeInMemorySessionDirectory() {
  return std::make_unique<InMemorySessionDirectory>();
}

}  // namespace relay
