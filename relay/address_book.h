#pragma once

// What the relay remembers per peer address: how many peers and rooms it has now, and its
// room-name lookup allowance, which outlives its peers so a reconnect does not refill it. An
// address is forgotten once it has no peers and its allowance is full again.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "relay/token_bucket.h"

namespace relay {

class AddressBook {
 public:
  struct Options {
    size_t maxPeers = 64;
    size_t maxRooms = 8;
    double lookupBurst = 20;
    double lookupsPerSecond = 0.1;
    size_t maxAddresses = 65536;
  };
  enum class Admit { Ok, TooManyPeers, BookFull };

  explicit AddressBook(Options options) : options_(options) {}

  // Counts a new peer of `address`; refused past the cap (nothing is counted then).
  Admit AddPeer(std::string_view address, double now);
  void RemovePeer(std::string_view address);
  size_t Peers(std::string_view address) const;

  // Counts a room the address hosts; false past the cap (nothing is counted then).
  bool AddRoom(std::string_view address);
  void RemoveRoom(std::string_view address);

  // The address may look up a name now (it has at least one lookup left).
  bool LookupAllowed(std::string_view address, double now);
  void ChargeLookup(std::string_view address, double cost);

  // Forgets addresses with no peers and a full allowance.
  void Sweep(double now);
  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    size_t peers = 0;
    size_t rooms = 0;
    TokenBucket lookups;
  };
  Entry* Find(std::string_view address);

  Options options_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace relay
