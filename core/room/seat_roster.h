#pragma once

// A game's list of seat controllers on one peer, kept in seat order (the number the host wrote
// into each controller before spawning it), never in order of arrival, so a position means the
// same seat on every peer. Lookups by a position that came in a message are checked here, and
// messages that name seats by position can wait until the set-up has seen every seat.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/room/seat_plan.h"

namespace game {

template <class C>
class SeatRoster {
 public:
  using SeatOf = std::function<int(const C&)>;

  // `list` is the game's own list (its name stays the game's); `seatOf` reads a seat number.
  SeatRoster(std::vector<C*>& list, SeatOf seatOf) : list_(list), seatOf_(std::move(seatOf)) {}

  // Adds a controller at its seat's place; false for null, a duplicate, or a seat number
  // outside 0 .. kMaxSeats - 1 (a number that came over the network).
  bool Add(C* controller) {
    if (!controller || Contains(controller)) return false;
    const int seat = seatOf_(*controller);
    if (seat < 0 || seat >= kMaxSeats) return false;
    auto at = std::upper_bound(list_.begin(), list_.end(), seat,
                               [this](int s, const C* c) { return s < seatOf_(*c); });
    list_.insert(at, controller);
    return true;
  }

  // Removes a controller (given as the game's type or a base of it); its former position, or -1.
  template <class P>
  int Remove(const P* controller) {
    const int at = IndexOf(controller);
    if (at >= 0) list_.erase(list_.begin() + at);
    return at;
  }

  template <class P>
  int IndexOf(const P* controller) const {
    for (size_t i = 0; i < list_.size(); ++i)
      if (list_[i] == controller) return static_cast<int>(i);
    return -1;
  }
  template <class P>
  bool Contains(const P* controller) const {
    return IndexOf(controller) >= 0;
  }

  // The controller at `position`; null outside the list.
  C* At(int position) const {
    if (position < 0 || position >= static_cast<int>(list_.size())) return nullptr;
    return list_[static_cast<size_t>(position)];
  }
  // The controller that holds seat number `seat`; null when none does.
  C* BySeat(int seat) const {
    for (C* c : list_)
      if (seatOf_(*c) == seat) return c;
    return nullptr;
  }

  // The seat numbers on this peer.
  std::vector<int> Seats() const {
    std::vector<int> seats;
    for (const C* c : list_) seats.push_back(seatOf_(*c));
    return seats;
  }

  int Count() const { return static_cast<int>(list_.size()); }

  // A message that names seats by position runs now when the set-up is done, else once it is.
  void WhenSeated(std::function<void()> message) {
    if (seated_) {
      message();
      return;
    }
    // Bounded: a peer cannot make the queue grow without end before the set-up ends.
    if (waiting_.size() < kMaxWaitingMessages) waiting_.push_back(std::move(message));
  }
  bool IsSeated() const { return seated_; }
  // The set-up is done (or starts again, for a game that seats anew each level).
  void SetSeated(bool seated) {
    seated_ = seated;
    if (!seated_) return;
    std::vector<std::function<void()>> waiting;
    waiting.swap(waiting_);
    for (auto& message : waiting) message();
  }

 private:
  static constexpr size_t kMaxWaitingMessages = 256;
  std::vector<C*>& list_;
  SeatOf seatOf_;
  bool seated_ = false;
  std::vector<std::function<void()>> waiting_;
};

}  // namespace game
