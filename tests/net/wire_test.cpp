/*
 * Exercises the byte-level writer and reader and the UTF-8 helpers. Values are written in one
 * order and read back in the same order, since the buffer holds no type tags to tell them apart.
 * Malformed bytes must make a read fail, and the reader then stays failed.
 */
#include "net/wire.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using net::WireReader;
using net::WireWriter;

TEST(WireTest, ValuesRoundTripLittleEndian) {
  WireWriter w;
  w.U8(0xab);
  w.U16(0x1234);
  w.U32(0xdeadbeef);
  w.U64(0x0102030405060708ull);
  w.I32(-5);
  w.F32(1.5f);
  w.F64(-2.25);
  w.Bool(true);
  w.VarU(0);
  w.VarU(300);
  w.VarU(std::numeric_limits<uint64_t>::max());
  // Zig-zag coding maps -1 to 1 and the smallest int64 to the largest uint64, so these cover both
  // ends of the range.
  w.VarI(-1);
  w.VarI(std::numeric_limits<int64_t>::min());
  w.String("Hazır");
  w.PaddedString("abcde");
  const auto& b = w.Buffer();
  // The U8 fills byte 0, so the U16 starts at byte 1 with its low half.
  EXPECT_EQ(b[1], 0x34);  // little-endian
  EXPECT_EQ(b[2], 0x12);

  WireReader r(b);
  uint8_t u8;
  uint16_t u16;
  uint32_t u32;
  uint64_t u64, v0, v300, vmax;
  int32_t i32;
  float f;
  double d;
  bool flag;
  int64_t n1, nmin;
  std::string s, padded;
  // Stops the test on failure, because the variables compared below would otherwise be
  // uninitialised.
  ASSERT_TRUE(r.U8(u8) && r.U16(u16) && r.U32(u32) && r.U64(u64) && r.I32(i32) && r.F32(f) &&
              r.F64(d) && r.Bool(flag) && r.VarU(v0) && r.VarU(v300) && r.VarU(vmax) &&
              r.VarI(n1) && r.VarI(nmin) && r.String(s, 16) && r.PaddedString(padded, 16));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(u8, 0xab);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u32, 0xdeadbeefu);
  EXPECT_EQ(u64, 0x0102030405060708ull);
  EXPECT_EQ(i32, -5);
  // 1.5 and -2.25 are exact in binary, so plain equality is right here.
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -2.25);
  EXPECT_TRUE(flag);
  EXPECT_EQ(v0, 0u);
  EXPECT_EQ(v300, 300u);
  EXPECT_EQ(vmax, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(n1, -1);
  EXPECT_EQ(nmin, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(s, "Hazır");
  EXPECT_EQ(padded, "abcde");
}

TEST(WireTest, MalformedInputFailsAndStaysFailed) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<bool(WireReader&)> read;
  };
  const Case cases[] = {
      {"short u32",
       {1, 2, 3},
       [](WireReader& r) {
         uint32_t v;
         return r.U32(v);
       }},
      {"bool above 1",
       {2},
       [](WireReader& r) {
         bool v;
         return r.Bool(v);
       }},
      {"varint past 64 bits",
       {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02},
       [](WireReader& r) {
         // Nine bytes carry 63 bits, so the tenth may only add bit 63; its value 2 would set bit
         // 64.
         uint64_t v;
         return r.VarU(v);
       }},
      {"endless varint", std::vector<uint8_t>(12, 0x80),
       [](WireReader& r) {
         // Ten bytes are enough for 64 bits, so a run of continuation bytes beyond that cannot be
         // a value.
         uint64_t v;
         return r.VarU(v);
       }},
      {"varint over the limit",
       {0x81, 0x01},
       [](WireReader& r) {
         // The bytes give 1 + 128 = 129, well formed but above 100.
         uint32_t v;
         return r.VarU32(v, 100);
       }},
      {"string longer than allowed",
       {5, 'a', 'b', 'c', 'd', 'e'},
       [](WireReader& r) {
         std::string s;
         return r.String(s, 4);
       }},
      {"string past the end",
       {9, 'a'},
       [](WireReader& r) {
         // The length 9 is within the limit of 64, but only one byte follows.
         std::string s;
         return r.String(s, 64);
       }},
      {"invalid utf-8",
       {2, 0xc0, 0xaf},
       [](WireReader& r) {
         // An overlong two-byte form of "/".
         std::string s;
         return r.String(s, 64);
       }},
      {"padding missing",
       {3, 0, 0, 0, 'a', 'b', 'c'},
       [](WireReader& r) {
         // The length takes four bytes and the letters are complete; only the padding after them
         // is absent.
         std::string s;
         return r.PaddedString(s, 64);
       }},
      {"zig-zag out of int32",
       {0xfe, 0xff, 0xff, 0xff, 0x1f},
       [](WireReader& r) {
         // The bytes hold 2^33 - 2, which zig-zag decodes to 2^32 - 1.
         int32_t v;
         return r.VarI32(v);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WireReader r(c.bytes);
    EXPECT_FALSE(c.read(r));
    EXPECT_FALSE(r.Ok());
    uint8_t more;
    EXPECT_FALSE(r.U8(more));  // failed for good
    // A failed reader reports nothing left, even where unread bytes remain, as after the too long
    // string.
    EXPECT_EQ(r.Remaining(), 0u);
  }
}

TEST(WireTest, Utf8Rules) {
  EXPECT_TRUE(net::IsValidUtf8("plain"));
  EXPECT_TRUE(net::IsValidUtf8("\xc4\xb1\xf0\x9f\x98\x80"));  // ı and an emoji
  // In order: a lone continuation byte, two overlong zeros, a surrogate, a code point above
  // U+10FFFF, a cut sequence and a byte UTF-8 never uses.
  const char* bad[] = {"\x80",     "\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                       "\xe2\x82", "\xff"};
  for (const char* s : bad) EXPECT_FALSE(net::IsValidUtf8(s)) << s;
  // Counts code points, not bytes: the dotless i takes two bytes, so the text has 6.
  EXPECT_EQ(net::Utf8Length("Hazır"), 5u);
  EXPECT_EQ(net::Utf8Truncate("Hazırlık", 5), "Hazır");
  EXPECT_EQ(net::Utf8Truncate("ab", 5), "ab");
}

}  // namespace
