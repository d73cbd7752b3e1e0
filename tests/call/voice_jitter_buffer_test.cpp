// The jitter buffer on a virtual clock: arrival patterns in, playout kinds out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call/voice_jitter_buffer.h"
#include "call/voice_packet.h"

namespace calltest {
namespace {

using game::VoiceJitterBuffer;
using Kind = VoiceJitterBuffer::OutKind;
using Insert = VoiceJitterBuffer::InsertResult;

std::vector<uint8_t> FrameOf(int seq) {
  return {static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8)};
}

// Plays `pulls` frames and writes each as F<seq>, R<seq> (rebuilt from the next), C or _.
std::string Play(VoiceJitterBuffer& b, int pulls) {
  std::string out;
  for (int i = 0; i < pulls; ++i) {
    auto o = b.Next();
    switch (o.kind) {
      case Kind::Silence:
        out += "_ ";
        break;
      case Kind::Frame:
        out.append(1, 'F').append(std::to_string(o.data[0] | o.data[1] << 8)).append(1, ' ');
        break;
      case Kind::Recovered:
        out.append(1, 'R').append(std::to_string((o.data[0] | o.data[1] << 8) - 1)).append(1, ' ');
        break;
      case Kind::Concealed:
        out += "C ";
        break;
    }
  }
  return out;
}

TEST(VoiceJitterBuffer, ArrivalPatternsPlayOutInOrder) {
  struct Case {
    const char* name;
    std::vector<int> arrivals;  // sequence numbers in arrival order, all at once
    int pulls;
    std::string playout;
  };
  const Case cases[] = {
      {"in order, after the 60 ms target", {10, 11, 12, 13}, 5, "F10 F11 F12 F13 C "},
      {"not enough yet", {10, 11}, 2, "_ _ "},
      {"reordered", {12, 10, 11, 13}, 4, "F10 F11 F12 F13 "},
      {"a lost frame rebuilt from the next", {10, 11, 13, 14}, 5, "F10 F11 R12 F13 F14 "},
      {"two lost frames: concealed, then rebuilt", {10, 11, 14, 15}, 6, "F10 F11 C R13 F14 F15 "},
      {"wraps at 65535", {65534, 65535, 0, 1}, 4, "F65534 F65535 F0 F1 "},
  };
  for (const Case& c : cases) {
    VoiceJitterBuffer b;
    for (int s : c.arrivals)
      EXPECT_EQ(b.Insert(static_cast<uint16_t>(s), FrameOf(s), 0), Insert::Accepted) << c.name;
    EXPECT_EQ(Play(b, c.pulls), c.playout) << c.name;
  }
}

TEST(VoiceJitterBuffer, LateDuplicateAndFarFramesAreDropped) {
  VoiceJitterBuffer b;
  for (int s = 100; s < 103; ++s) b.Insert(static_cast<uint16_t>(s), FrameOf(s), 0);
  EXPECT_EQ(Play(b, 2), "F100 F101 ");
  EXPECT_EQ(b.Insert(100, FrameOf(100), 0.05), Insert::Late);
  EXPECT_EQ(b.Insert(102, FrameOf(102), 0.05), Insert::Duplicate);
  // More than a second (50 frames) from the newest, either way.
  EXPECT_EQ(b.Insert(102 + 51, FrameOf(153), 0.05), Insert::OutOfSequence);
  EXPECT_EQ(b.Insert(102 - 51, FrameOf(51), 0.05), Insert::OutOfSequence);
  EXPECT_EQ(b.Insert(102 + 50, FrameOf(152), 0.05), Insert::Accepted);
  auto st = b.GetStats();
  EXPECT_EQ(st.late, 1u);
  EXPECT_EQ(st.duplicate, 1u);
  EXPECT_EQ(st.outOfSequence, 2u);
}

TEST(VoiceJitterBuffer, NeverHoldsMoreThanItsCapacity) {
  VoiceJitterBuffer b;
  const int capacity = b.GetSettings().capacityFrames;
  // A sender that floods within the sequence window: the oldest frames go.
  for (int s = 0; s < 50; ++s) b.Insert(static_cast<uint16_t>(s), FrameOf(s), 0);
  EXPECT_EQ(b.BufferedFrames(), capacity);
  EXPECT_EQ(b.GetStats().overflow, static_cast<uint64_t>(50 - capacity));
  EXPECT_EQ(Play(b, 1), 'F' + std::to_string(50 - capacity) + ' ');
}

TEST(VoiceJitterBuffer, TargetGrowsWithJitterAndComesBackWhenItSettles) {
  VoiceJitterBuffer b;
  double now = 0;
  int seq = 0;
  auto arrive = [&](double late) {
    b.Insert(static_cast<uint16_t>(seq), FrameOf(seq), now + late);
    ++seq;
    now += VoiceJitterBuffer::kFrameSeconds;
    b.Next();
  };
  for (int i = 0; i < 100; ++i) arrive(0);
  EXPECT_EQ(b.TargetFrames(), 3);
  // Every other frame 40 ms late.
  for (int i = 0; i < 100; ++i) arrive(i % 2 ? 0.04 : 0);
  const int jittery = b.TargetFrames();
  EXPECT_GT(jittery, 4);
  EXPECT_LE(jittery, b.GetSettings().maxTargetFrames);
  for (int i = 0; i < 200; ++i) arrive(0);
  EXPECT_EQ(b.TargetFrames(), 3);
}

TEST(VoiceJitterBuffer, AHeldBacklogIsTrimmedAndAPausedStreamStartsAnew) {
  VoiceJitterBuffer b;
  // Ten frames at once, then one per pull: the delay stays ten frames unless trimmed.
  for (int s = 0; s < 10; ++s) b.Insert(static_cast<uint16_t>(s), FrameOf(s), 0);
  int seq = 10;
  for (int i = 0; i < 200; ++i) {
    b.Insert(static_cast<uint16_t>(seq), FrameOf(seq), 0.02 * i);
    ++seq;
    b.Next();
  }
  EXPECT_GT(b.GetStats().skipped, 0u);
  EXPECT_LE(b.BufferedFrames(), b.TargetFrames() + 2);
  // After a pause of over a second the sender's next frame, whatever its number, starts over.
  EXPECT_EQ(Play(b, 10).substr(0, 1), "F");
  EXPECT_EQ(b.Insert(30000, FrameOf(30000), 10), Insert::Accepted);
  EXPECT_FALSE(b.IsPlaying());
}

TEST(VoiceJitterBuffer, SpeechAfterAPausePlaysFromItsFirstFrameAtTheSameDelay) {
  // A silent speaker sends nothing and its numbers go on counting: 40 frames, a pause, 40 more,
  // arriving 30 ms after they were spoken, one or two to a datagram; one pull every 20 ms.
  struct Case {
    const char* name;
    int pause;  // frames
  };
  const Case cases[] = {{"a breath", 3},
                        {"a short pause", 30},
                        {"just inside the sequence window", 48},
                        {"past the idle reset", 80}};
  for (const Case& c : cases)
    for (int perDatagram : {1, 2}) {
      const std::string name = std::string(c.name) + ", " + std::to_string(perDatagram);
      VoiceJitterBuffer b;
      const int resume = 40 + c.pause, end = resume + 40;
      int firstAfterPause = -1, pullsWaited = 0;
      for (int i = 0; i < end + 10; ++i) {
        const bool spoken = i < 40 || (i >= resume && i < end);
        const int first = i < 40 ? 0 : resume;
        if (spoken && (i - first) % perDatagram == perDatagram - 1) {
          for (int k = i - perDatagram + 1; k <= i; ++k) {
            EXPECT_EQ(b.Insert(static_cast<uint16_t>(k), FrameOf(k), i * 0.02 + 0.03, k == i),
                      Insert::Accepted)
                << name << " frame " << k;
          }
        }
        const auto o = b.Next();
        if (i >= resume && firstAfterPause < 0) {
          if (o.kind == Kind::Frame)
            firstAfterPause = o.data[0] | o.data[1] << 8;
          else
            ++pullsWaited;
        }
      }
      EXPECT_EQ(firstAfterPause, resume) << name;
      EXPECT_LE(pullsWaited, b.TargetFrames() + 1) << name;
      EXPECT_EQ(b.TargetFrames(), 3) << name;
      EXPECT_EQ(b.GetStats().outOfSequence, 0u) << name;
    }
  // A jump past the window that took about as long to come starts anew (the last frame before
  // the pause came late); the same jump at once stays out of sequence.
  VoiceJitterBuffer b;
  b.Insert(100, FrameOf(100), 0);
  EXPECT_EQ(b.Insert(153, FrameOf(153), 0.05), Insert::OutOfSequence);
  EXPECT_EQ(b.Insert(153, FrameOf(153), 0.9), Insert::Accepted);
  EXPECT_EQ(b.Insert(154, FrameOf(154), 0.92), Insert::Accepted);
}

TEST(VoicePacket, RoundTripAndRefusals) {
  const std::vector<uint8_t> frame = {1, 2, 3}, second = {4, 5};
  auto bytes = game::EncodeVoicePacket(0xBEEF, frame);
  EXPECT_EQ(bytes.size(), game::kVoicePacketHeaderBytes + 3);
  game::VoicePacket p;
  ASSERT_TRUE(game::DecodeVoicePacket(bytes, p));
  EXPECT_EQ(p.sequence, 0xBEEF);
  ASSERT_EQ(p.count, 1u);
  EXPECT_EQ(std::vector<uint8_t>(p.frames[0].begin(), p.frames[0].end()), frame);
  // Two frames in a row: one length byte more.
  const std::span<const uint8_t> two[] = {frame, second};
  bytes = game::EncodeVoicePacket(7, two);
  EXPECT_EQ(bytes.size(), game::kVoicePacketHeaderBytes + 1 + 5);
  ASSERT_TRUE(game::DecodeVoicePacket(bytes, p));
  ASSERT_EQ(p.count, 2u);
  EXPECT_EQ(std::vector<uint8_t>(p.frames[0].begin(), p.frames[0].end()), frame);
  EXPECT_EQ(std::vector<uint8_t>(p.frames[1].begin(), p.frames[1].end()), second);
  const std::span<const uint8_t> three[] = {frame, second, frame};
  EXPECT_TRUE(game::EncodeVoicePacket(7, three).empty());

  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> big = game::EncodeVoicePacket(1, std::vector<uint8_t>(397, 7));
  const Bad bad[] = {{"empty", {}},
                     {"header only", {2, 0, 0, 1}},
                     {"wrong version", {1, 0, 0, 1, 9}},
                     {"no frames", {2, 0, 0, 0, 9}},
                     {"three frames", {2, 0, 0, 3, 1, 1, 9, 9, 9}},
                     {"an empty first frame", {2, 0, 0, 2, 0, 9}},
                     {"a first frame past the end", {2, 0, 0, 2, 2, 9}},
                     {"no byte left for the last frame", {2, 0, 0, 2, 1, 9}},
                     {"over 400 bytes", big}};
  for (const Bad& b : bad) EXPECT_FALSE(game::DecodeVoicePacket(b.bytes, p)) << b.name;
  big.pop_back();
  EXPECT_TRUE(game::DecodeVoicePacket(big, p));
}

}  // namespace
}  // namespace calltest
