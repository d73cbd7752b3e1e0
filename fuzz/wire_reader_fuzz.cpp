// WireReader: the first bytes are a program of reads, the rest is what they read.
// A reader never reads past its end, stays failed once failed, and hands out valid text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "net/wire.h"

// Drives one reader through a fuzzed sequence of reads and checks after each that it never moves
// backwards or leaves the input. The failure state carries over from one read to the next, so the
// order of the ops matters. Afterwards the same input bytes are taken as text to test the UTF-8
// helpers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t programSize = std::min<size_t>(data[0] % 24, size - 1);
  std::span<const uint8_t> program(data + 1, programSize);
  std::span<const uint8_t> input(data + 1 + programSize, size - 1 - programSize);
  net::WireReader r(input);
  bool failed = false;
  for (uint8_t op : program) {
    size_t before = r.Remaining();
    // The low four bits pick the read and the high four its limit in steps of 16: op 0x2D reads a
    // string of at most 2 * 16 = 32 bytes.
    size_t limit = static_cast<size_t>(op >> 4) * 16;
    bool ok = false;
    switch (op & 15) {
      case 0: {
        uint8_t v;
        ok = r.U8(v);
        break;
      }
      case 1: {
        bool v;
        ok = r.Bool(v);
        break;
      }
      case 2: {
        uint16_t v;
        ok = r.U16(v);
        break;
      }
      case 3: {
        uint32_t v;
        ok = r.U32(v);
        break;
      }
      case 4: {
        uint64_t v;
        ok = r.U64(v);
        break;
      }
      case 5: {
        float v;
        ok = r.F32(v);
        break;
      }
      case 6: {
        double v;
        ok = r.F64(v);
        break;
      }
      case 7: {
        uint64_t v;
        ok = r.VarU(v);
        if (ok) {
          // A value that was read must survive being written and read again, with nothing left
          // over. Values are compared, not bytes, so the input's own encoding may differ from the
          // writer's.
          net::WireWriter w;
          w.VarU(v);
          net::WireReader back(w.Buffer());
          uint64_t v2;
          FUZZ_CHECK(back.VarU(v2) && v2 == v && back.AtEnd());
        }
        break;
      }
      case 8: {
        uint32_t v;
        ok = r.VarU32(v, static_cast<uint32_t>(limit));
        if (ok) FUZZ_CHECK(v <= limit);
        break;
      }
      case 9: {
        int64_t v;
        ok = r.VarI(v);
        if (ok) {
          net::WireWriter w;
          w.VarI(v);
          net::WireReader back(w.Buffer());
          int64_t v2;
          FUZZ_CHECK(back.VarI(v2) && v2 == v);
        }
        break;
      }
      case 10: {
        int32_t v;
        ok = r.VarI32(v);
        break;
      }
      case 11: {
        std::span<const uint8_t> view;
        ok = r.View(limit, view);
        // The view must point into the input itself, not to a copy.
        if (ok)
          FUZZ_CHECK(view.size() == limit && view.data() >= input.data() &&
                     view.data() + view.size() <= input.data() + input.size());
        break;
      }
      case 12: {
        std::vector<uint8_t> v;
        ok = r.Bytes(v, limit);
        if (ok) FUZZ_CHECK(v.size() <= limit);
        break;
      }
      case 13: {
        std::string s;
        ok = r.String(s, limit);
        if (ok) FUZZ_CHECK(s.size() <= limit && net::IsValidUtf8(s));
        break;
      }
      case 14: {
        std::string s;
        ok = r.PaddedString(s, limit);
        if (ok) FUZZ_CHECK(s.size() <= limit && net::IsValidUtf8(s));
        break;
      }
      case 15: {
        ok = r.Skip(limit);
        break;
      }
    }
    // Here failed still describes the reads before this one, so the check applies from the read
    // after the first failure; that is why it is updated only below.
    if (failed) FUZZ_CHECK(!ok && !r.Ok() && r.Remaining() == 0);
    if (!ok) failed = true;
    FUZZ_CHECK(ok == r.Ok() || failed);
    FUZZ_CHECK(r.Remaining() <= before);
    FUZZ_CHECK(r.Position() <= input.size());
  }
  std::span<const uint8_t> rest = r.Rest();
  FUZZ_CHECK(rest.size() <= input.size());

  // UTF-8 helpers agree with each other on any text.
  std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  if (net::IsValidUtf8(text)) {
    size_t length = net::Utf8Length(text);
    FUZZ_CHECK(length <= text.size());
    // Cutting counts characters, not bytes: a text of five is cut to two, and the result must be a
    // valid prefix of the original.
    std::string cut = net::Utf8Truncate(text, length / 2);
    FUZZ_CHECK(net::IsValidUtf8(cut) && net::Utf8Length(cut) == length / 2);
    FUZZ_CHECK(text.substr(0, cut.size()) == cut);
  }
  return 0;
}
