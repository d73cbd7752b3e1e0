// A client's inputs on the host: every sequence once and in order, whatever the messages that
// carry them do (arrive together, repeat, reorder, skip), with the backlog kept small.

#include "net/input_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

namespace net {
namespace {

// A message: its newest sequence and the inputs it carries, newest first (one byte each).
struct Msg {
  uint32_t seq;
  std::vector<uint8_t> inputs;
};
// Host ticks: what each one hands out (-1: nothing waiting).
struct Ticks {
  std::vector<int> seen;
};
using Step = std::variant<Msg, Ticks>;

bool Add(InputQueue& q, const Msg& m) {
  std::vector<std::span<const uint8_t>> spans;
  for (const uint8_t& b : m.inputs) spans.emplace_back(&b, 1);
  return q.Add(m.seq, spans);
}

int Take(InputQueue& q) {
  NetworkInput in;
  if (!q.Next(in)) return -1;
  return in.Bytes().empty() ? -2 : in.Bytes()[0];
}

struct Case {
  std::string name;
  std::vector<Step> steps;
};

TEST(InputQueue, HandsOutEverySequenceOnceAndInOrder) {
  const std::vector<Case> cases = {
      {"three at once", {Msg{3, {30, 20, 10}}, Ticks{{10, 20, 30, -1}}}},
      {"two messages between ticks",
       {Msg{1, {10}}, Msg{2, {20, 10}}, Msg{3, {30, 20, 10}}, Ticks{{10, 20, 30, -1}}}},
      {"a lost message filled from the next one's repeats",
       {Msg{1, {10}}, Ticks{{10}}, Msg{4, {40, 30, 20}}, Ticks{{20, 30, 40, -1}}}},
      {"reordered: the older message still fills in before",
       {Msg{4, {40, 30, 20}}, Msg{1, {10}}, Ticks{{10, 20, 30, 40}}}},
      {"duplicates and stale messages change nothing",
       {Msg{2, {20, 10}}, Ticks{{10}}, Msg{2, {20, 10}}, Msg{1, {10}}, Ticks{{20, -1}},
        Msg{2, {20, 10}}, Ticks{{-1}}}},
      {"inputs lost for good are passed over",
       {Msg{1, {10}}, Ticks{{10}}, Msg{6, {60, 50, 40}}, Ticks{{40, 50, 60, -1}}}},
      {"nothing before sequence 1", {Msg{2, {20, 10, 99}}, Ticks{{10, 20, -1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputQueue q;
    for (const Step& step : c.steps) {
      if (auto* m = std::get_if<Msg>(&step)) {
        Add(q, *m);
        continue;
      }
      std::vector<int> seen;
      for (size_t i = 0; i < std::get<Ticks>(step).seen.size(); ++i) seen.push_back(Take(q));
      EXPECT_EQ(seen, std::get<Ticks>(step).seen);
    }
  }
}

TEST(InputQueue, OnlyNewerMessagesCountAsNews) {
  InputQueue q;
  EXPECT_TRUE(Add(q, {2, {20, 10}}));
  EXPECT_FALSE(Add(q, {2, {20, 10}}));
  EXPECT_FALSE(Add(q, {1, {10}}));
  EXPECT_TRUE(Add(q, {3, {30, 20, 10}}));
}

// Three new inputs a message from sequence `from` to `to`, each input's value given by `value`.
template <class F>
void Flood(InputQueue& q, uint32_t from, uint32_t to, F value) {
  for (uint32_t seq = from + 2; seq <= to; seq += 3)
    Add(q, {seq, {value(seq), value(seq - 1), value(seq - 2)}});
}

TEST(InputQueue, AFloodStaysBoundedAndKeepsTheNewestOrThePresses) {
  // Inputs that all differ: the newest kCapacity stay, in order.
  InputQueue q;
  for (uint32_t seq = 3; seq <= 30000; seq += 3) {
    Add(q, {seq,
            {static_cast<uint8_t>(seq), static_cast<uint8_t>(seq - 1),
             static_cast<uint8_t>(seq - 2)}});
    ASSERT_LE(q.Size(), InputQueue::kCapacity);
  }
  std::vector<int> seen;
  for (size_t i = 0; i <= InputQueue::kCapacity; ++i) seen.push_back(Take(q));
  std::vector<int> newest;
  for (uint32_t seq = 30000 - InputQueue::kCapacity + 1; seq <= 30000; ++seq)
    newest.push_back(static_cast<uint8_t>(seq));
  newest.push_back(-1);
  EXPECT_EQ(seen, newest);

  // A held state with one press, more than the queue holds at once: the press survives.
  InputQueue burst;
  Flood(burst, 1, 21, [](uint32_t seq) -> uint8_t { return seq == 14; });
  EXPECT_LE(burst.Size(), InputQueue::kCapacity);
  std::vector<int> got;
  for (int i = 0; i < 10; ++i) got.push_back(Take(burst));
  EXPECT_EQ(std::count(got.begin(), got.end(), 1), 1);
}

TEST(InputQueue, APersistentBacklogIsCaughtUpButBurstsAreNot) {
  // Six inputs every six ticks (a client at a tenth of the tick rate): all simulated.
  InputQueue q;
  std::vector<int> seen;
  for (uint32_t round = 0; round < 20; ++round) {
    Flood(q, round * 6 + 1, round * 6 + 6, [](uint32_t seq) { return static_cast<uint8_t>(seq); });
    for (int t = 0; t < 6; ++t) seen.push_back(Take(q));
  }
  for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<int>(i + 1)) << i;

  // One input a tick on top of a backlog of five: caught up to one waiting.
  InputQueue late;
  Flood(late, 1, 6, [](uint32_t) -> uint8_t { return 0; });
  for (uint32_t seq = 7; seq < 7 + 2 * InputQueue::kCatchUpTicks; ++seq) {
    Add(late, {seq, {0}});
    Take(late);
  }
  EXPECT_EQ(late.Size(), 1u);
}

}  // namespace
}  // namespace net
