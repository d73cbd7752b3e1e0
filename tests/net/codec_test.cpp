// Networked values: codecs, change tracking, fixed-capacity collections, the RPC size rule.

#include <gtest/gtest.h>

#include "net/network_behaviour.h"
#include "net/network_collections.h"
#include "net/networked.h"
#include "net/rpc.h"
#include "net/tick_timer.h"

namespace {

using namespace net;

// Writes a value and reads it back from the same bytes. AtEnd catches a reader that takes fewer
// bytes than the writer made, which would shift whatever follows in a real message. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
template <class T>
T RoundTrip(const T& v) {
  WireWriter w;
  NetCodec<T>::Write(w, v);
  WireReader r(w.Buffer());
  T out{};
  EXPECT_TRUE(NetCodec<T>::Read(r, out));
  EXPECT_TRUE(r.AtEnd());
  return out;
}

TEST(CodecTest, PropertyValuesRoundTrip) {
  EXPECT_EQ(RoundTrip<int>(-123456), -123456);
  // 200 is above 127, so it would come back negative if the byte were treated as signed.
  EXPECT_EQ(RoundTrip<uint8_t>(200), 200);
  EXPECT_EQ(RoundTrip<bool>(true), true);
  EXPECT_EQ(RoundTrip<float>(0.1f), 0.1f);
  EXPECT_EQ(RoundTrip(PlayerRef(1003)), PlayerRef(1003));
  EXPECT_EQ(RoundTrip(glm::vec3(1, -2, 3.5f)), glm::vec3(1, -2, 3.5f));
  EXPECT_EQ(RoundTrip(glm::quat(0.5f, 0.5f, 0.5f, 0.5f)), glm::quat(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(RoundTrip(NetworkString<16>("Hazır")).Value(), "Hazır");
  EXPECT_EQ(RoundTrip(TickTimer{42}).targetTick, 42);
  NetworkButtons b;
  b.Set(3, true);
  EXPECT_EQ(RoundTrip(b), b);
  // A local enum cannot have a codec specialised for it, so this goes through the general handling
  // of enums.
  enum class Kind : uint8_t { A, B, C };
  EXPECT_EQ(RoundTrip(Kind::C), Kind::C);
}

TEST(CodecTest, OutOfRangeValuesAreRefused) {
  // The bad bytes are written with the plain writer, since an int8_t cannot hold 300 to begin
  // with.
  WireWriter w;
  w.VarI(300);
  WireReader r(w.Buffer());
  int8_t small;
  EXPECT_FALSE(NetCodec<int8_t>::Read(r, small));

  WireWriter s;
  s.String("abcdefghijklmnopq");  // 17 characters for a 16-character text
  WireReader rs(s.Buffer());
  NetworkString<16> text;
  EXPECT_FALSE(NetCodec<NetworkString<16>>::Read(rs, text));

  WireWriter d;
  // A dictionary is its entry count, then key and value in turn: here (4, 0) and (4, 1).
  d.VarU(2);
  for (int i = 0; i < 2; ++i) {
    d.VarI(4);  // the same key twice
    d.VarI(i);
  }
  WireReader rd(d.Buffer());
  NetworkDictionary<int, int, 8> dict;
  EXPECT_FALSE((NetCodec<NetworkDictionary<int, int, 8>>::Read(rd, dict)));

  WireWriter big;
  big.VarU(9);  // over the capacity
  WireReader rb(big.Buffer());
  EXPECT_FALSE((NetCodec<NetworkDictionary<int, int, 8>>::Read(rb, dict)));
}

TEST(CodecTest, DictionaryKeepsOneOrderAndItsCapacity) {
  NetworkDictionary<PlayerRef, int, 3> d;
  EXPECT_TRUE(d.Set(PlayerRef(5), 50));
  EXPECT_TRUE(d.Set(PlayerRef(1), 10));
  EXPECT_TRUE(d.Set(PlayerRef(3), 30));
  EXPECT_FALSE(d.Set(PlayerRef(4), 40));  // full
  EXPECT_TRUE(d.Set(PlayerRef(1), 11));   // replacing is fine
  // Add refuses a key that is already there, where Set replaces its value; key 1 keeps 11, as the
  // copy shows below.
  EXPECT_FALSE(d.Add(PlayerRef(1), 12));
  EXPECT_TRUE(d.Remove(PlayerRef(5)));
  EXPECT_TRUE(d.Add(PlayerRef(4), 40));
  std::vector<int> order;
  for (auto& [k, v] : d) order.push_back(k.id);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 4}));
  auto copy = RoundTrip(d);
  EXPECT_EQ(copy, d);
  EXPECT_EQ(copy.Get(PlayerRef(1)), 11);
  // A missing key reads as 0, just like a stored 0; TryGet tells the two apart by its result.
  EXPECT_EQ(copy.Get(PlayerRef(9)), 0);
  int v = -1;
  EXPECT_FALSE(copy.TryGet(PlayerRef(9), v));
}

TEST(CodecTest, ArrayAndStringBounds) {
  NetworkArray<int, 3> a;
  a.Set(1, 5);
  a.Set(3, 9);  // out of range: ignored
  a.Set(-1, 9);
  EXPECT_EQ(a.Get(1), 5);
  EXPECT_EQ(a.Get(7), 0);
  EXPECT_EQ(RoundTrip(a), a);

  // Assigning cuts a long text to the capacity, whereas decoding one from the wire refuses it.
  NetworkString<4> s = "abcdef";
  EXPECT_EQ(s.Value(), "abcd");
  // The byte 0xff never occurs in UTF-8, and the text ends up empty instead of keeping it.
  s = "\xff";
  EXPECT_TRUE(s.empty());
}

TEST(CodecTest, NetworkedTracksChangesForSendingAndNotifying) {
  int notified = 0;
  Networked<float> x(
      nullptr, [&] { ++notified; }, 1.0f);
  EXPECT_FALSE(x.ChangedSinceSync());
  x = 2.0f;
  EXPECT_TRUE(x.ChangedSinceSync());
  x.MarkSynced();
  EXPECT_FALSE(x.ChangedSinceSync());
  // The render change is tracked apart from the sync change: MarkSynced has cleared one and left
  // the other. Taking it clears it.
  EXPECT_TRUE(x.TakeRenderChange());
  EXPECT_FALSE(x.TakeRenderChange());
  // NaN compares unequal to itself, so a plain comparison would report a change on every look.
  x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(x.TakeRenderChange());
  EXPECT_FALSE(x.TakeRenderChange());  // NaN is equal to itself here
  x = 3.0f;
  // The last synced value is 2, from before the NaN and the 3, so both of those are dropped.
  x.RevertToSynced();
  EXPECT_EQ(x.Get(), 2.0f);
  EXPECT_TRUE(x.HasNotification());
  x.Notify();
  // The count is still one after several assignments: setting a value does not run the callback,
  // Notify does.
  EXPECT_EQ(notified, 1);

  Networked<int> n(nullptr);
  n += 4;
  ++n;
  EXPECT_EQ(n, 5);
}

TEST(CodecTest, RpcSizeRule) {
  struct Case {
    const char* name;
    size_t size;
    size_t expected;
  };
  // Sizes are in bytes. Numbers and bools take 4 each. Strings and arrays take 4 for the length
  // plus their data rounded up to a multiple of 4: "abcde" is 4 + 8 = 12, the same as 8 letters,
  // and "ı" is two bytes in UTF-8, so 4 + 4 = 8.
  const Case cases[] = {
      {"int, float, bool", RpcArgsSize(1, 2.0f, true), 12},
      {"byte counts as a number", RpcArgsSize(uint8_t{7}), 4},
      {"empty string", RpcArgsSize(std::string()), 4},
      {"5-byte string", RpcArgsSize(std::string("abcde")), 12},
      {"8-byte string", RpcArgsSize(std::string("abcdefgh")), 12},
      {"utf-8 bytes count", RpcArgsSize(std::string("ı")), 8},
      {"array of 3 ints", RpcArgsSize(std::vector<int>{1, 2, 3}), 16},
      {"vector3", RpcArgsSize(glm::vec3(1)), 12},
      {"player reference", RpcArgsSize(PlayerRef(2)), 4},
  };
  for (const auto& c : cases) EXPECT_EQ(c.size, c.expected) << c.name;
}

TEST(CodecTest, RpcArgumentsDecodeStrictly) {
  WireWriter w;
  RpcCodec<bool>::Write(w, true);
  RpcCodec<std::string>::Write(w, "hi");
  RpcCodec<std::vector<float>>::Write(w, {1.f, 2.f});
  WireReader r(w.Buffer());
  bool b;
  std::string s;
  std::vector<float> v;
  // Arguments carry no names or types to find them by, so they are read in the order they were
  // written; && stops at the first failure.
  ASSERT_TRUE(RpcCodec<bool>::Read(r, b) && RpcCodec<std::string>::Read(r, s) &&
              RpcCodec<std::vector<float>>::Read(r, v));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(s, "hi");
  EXPECT_EQ(v.size(), 2u);

  WireWriter bad;
  bad.U32(2);  // a bool that is not 0 or 1
  WireReader rb(bad.Buffer());
  EXPECT_FALSE(RpcCodec<bool>::Read(rb, b));
  WireWriter huge;
  // A million ints would need 4,000,000 bytes, but the message ends right after the count.
  huge.U32(1000000);  // an element count larger than the message
  WireReader rh(huge.Buffer());
  std::vector<int> ints;
  EXPECT_FALSE(RpcCodec<std::vector<int>>::Read(rh, ints));
}

}  // namespace
