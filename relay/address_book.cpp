/*
 * Keeps one entry per address, with counts of its peers and rooms and a bucket of name lookups.
 * AddPeer is the only call that creates an entry, so it has to come before AddRoom and the lookup
 * calls, which do nothing or refuse for an unknown address. Sweep is the only one that removes
 * entries.
 */
#include "relay/address_book.h"

#include <vector>

namespace relay {

AddressBook::Entry* AddressBook::Find(std::string_view address) {
  auto it = entries_.find(std::string(address));
  return it == entries_.end() ? nullptr : &it->second;
}

AddressBook::Admit AddressBook::AddPeer(std::string_view address, double now) {
  Entry* e = Find(address);
  if (!e) {
    if (entries_.size() >= options_.maxAddresses) return Admit::BookFull;
    e = &entries_[std::string(address)];
    // A new address starts with a full allowance; a known one keeps what it had left.
    e->lookups = TokenBucket::Full(options_.lookupBurst, now);
  }
  // A cap of 0 means no limit.
  if (options_.maxPeers && e->peers >= options_.maxPeers) return Admit::TooManyPeers;
  ++e->peers;
  return Admit::Ok;
}

void AddressBook::RemovePeer(std::string_view address) {
  if (Entry* e = Find(address); e && e->peers > 0) --e->peers;
}

size_t AddressBook::Peers(std::string_view address) const {
  auto it = entries_.find(std::string(address));
  return it == entries_.end() ? 0 : it->second.peers;
}

bool AddressBook::AddRoom(std::string_view address) {
  Entry* e = Find(address);
  if (!e || (options_.maxRooms && e->rooms >= options_.maxRooms)) return false;
  ++e->rooms;
  return true;
}

void AddressBook::RemoveRoom(std::string_view address) {
  if (Entry* e = Find(address); e && e->rooms > 0) --e->rooms;
}

// Only refills and tests; the caller pays separately through ChargeLookup, which lets it choose
// the cost.
bool AddressBook::LookupAllowed(std::string_view address, double now) {
  Entry* e = Find(address);
  if (!e) return false;
  e->lookups.Refill(now, options_.lookupsPerSecond, options_.lookupBurst);
  return e->lookups.Has(1);
}

void AddressBook::ChargeLookup(std::string_view address, double cost) {
  if (Entry* e = Find(address)) e->lookups.Take(cost, options_.lookupBurst);
}

void AddressBook::Sweep(double now) {
  std::vector<std::string> done;
  for (auto& [address, e] : entries_) {
    if (e.peers > 0) continue;
    e.lookups.Refill(now, options_.lookupsPerSecond, options_.lookupBurst);
    if (e.lookups.Has(options_.lookupBurst)) done.push_back(address);
  }
  // Erasing inside the loop above would invalidate its iterator, so the keys are collected first.
  for (auto& a : done) entries_.erase(a);
}

}  // namespace relay
