/*
 * Turns typed values into little-endian bytes and back. The writer appends to the vector that
 * buf() picks, and the reader moves pos_ forward over a span it does not own. Larger reads are
 * built on smaller ones, so the bounds check in Need() and the sticky failed_ flag cover them too.
 * No type tags are stored, so fields must be read in the order and with the types they were
 * written. The UTF-8 helpers at the end work on bytes alone and keep no state.
 */
#include "net/wire.h"

#include <bit>

namespace net {

void WireWriter::U16(uint16_t v) {
  auto& b = buf();
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void WireWriter::U32(uint32_t v) {
  auto& b = buf();
  // Shifting instead of copying memory makes the order the same on every host: 0x01020304 goes out
  // as 04 03 02 01.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WireWriter::U64(uint64_t v) {
  auto& b = buf();
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WireWriter::F32(float v) {
  // The bit pattern is sent as it is, so negative zero and NaN payloads are not rounded or
  // converted.
  U32(std::bit_cast<uint32_t>(v));
}
void WireWriter::F64(double v) {
  U64(std::bit_cast<uint64_t>(v));
}

// Writes seven bits per byte, lowest group first, with the top bit meaning that more follow. 300
// becomes AC 02: the low seven bits are 0x2C, plus 0x80, and 300 >> 7 leaves 2. Zero still takes
// one byte.
void WireWriter::VarU(uint64_t v) {
  auto& b = buf();
  while (v >= 0x80) {
    b.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  b.push_back(static_cast<uint8_t>(v));
}

void WireWriter::Raw(std::span<const uint8_t> bytes) {
  auto& b = buf();
  b.insert(b.end(), bytes.begin(), bytes.end());
}

void WireWriter::Bytes(std::span<const uint8_t> bytes) {
  VarU(bytes.size());
  Raw(bytes);
}

void WireWriter::String(std::string_view s) {
  VarU(s.size());
  Raw(s.data(), s.size());
}

void WireWriter::PaddedString(std::string_view s) {
  U32(static_cast<uint32_t>(s.size()));
  Raw(s.data(), s.size());
  // Padding depends on the string's length, not on its place in the buffer: 5 bytes get 3 zeros, 8
  // bytes get none. The prefix holds the unpadded length.
  for (size_t i = s.size(); i % 4 != 0; ++i) U8(0);
}

void WireWriter::PatchU32(size_t at, uint32_t v) {
  auto& b = buf();
  // A patch that would run past the end is dropped, because this call replaces bytes already
  // written and never grows the buffer.
  if (at + 4 > b.size()) return;
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool WireReader::U8(uint8_t& v) {
  v = 0;
  if (!Need(1)) return false;
  v = data_[pos_++];
  return true;
}

bool WireReader::Bool(bool& v) {
  v = false;
  uint8_t b;
  if (!U8(b)) return false;
  if (b > 1) return Fail();
  v = b == 1;
  return true;
}

bool WireReader::U16(uint16_t& v) {
  v = 0;
  if (!Need(2)) return false;
  v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return true;
}

bool WireReader::U32(uint32_t& v) {
  v = 0;
  if (!Need(4)) return false;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return true;
}

bool WireReader::U64(uint64_t& v) {
  v = 0;
  if (!Need(8)) return false;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
  pos_ += 8;
  return true;
}

bool WireReader::I32(int32_t& v) {
  uint32_t u;
  bool ok = U32(u);
  // U32 zeroes u before it can fail, so the conversion is defined and gives 0 on failure.
  v = static_cast<int32_t>(u);
  return ok;
}

bool WireReader::I64(int64_t& v) {
  uint64_t u;
  bool ok = U64(u);
  v = static_cast<int64_t>(u);
  return ok;
}

bool WireReader::F32(float& v) {
  uint32_t u;
  bool ok = U32(u);
  v = std::bit_cast<float>(u);
  return ok;
}

bool WireReader::F64(double& v) {
  uint64_t u;
  bool ok = U64(u);
  v = std::bit_cast<double>(u);
  return ok;
}

// Reads up to ten groups of seven bits. Nine groups fill 63 bits, so the tenth byte has room for a
// single bit and may only be 0 or 1.
bool WireReader::VarU(uint64_t& v) {
  v = 0;
  for (int i = 0; i < 10; ++i) {
    uint8_t b;
    if (!U8(b)) return false;
    if (i == 9 && b > 1) return Fail();  // more than 64 bits
    v |= static_cast<uint64_t>(b & 0x7f) << (7 * i);
    if (!(b & 0x80)) return true;
  }
  return Fail();
}

bool WireReader::VarU32(uint32_t& v, uint32_t max) {
  uint64_t u;
  v = 0;
  if (!VarU(u)) return false;
  // Too large a value fails the whole reader rather than being clamped, and v stays 0.
  if (u > max) return Fail();
  v = static_cast<uint32_t>(u);
  return true;
}

bool WireReader::VarI(int64_t& v) {
  uint64_t u;
  v = 0;
  if (!VarU(u)) return false;
  // Undoes zig-zag coding: the low bit is the sign, and ~(u & 1) + 1 is all ones when it is set,
  // else zero. So 3 gives 1 ^ all ones = -2, and 4 gives 2.
  v = static_cast<int64_t>((u >> 1) ^ (~(u & 1) + 1));
  return true;
}

bool WireReader::VarI32(int32_t& v) {
  int64_t w;
  v = 0;
  if (!VarI(w)) return false;
  if (w < INT32_MIN || w > INT32_MAX) return Fail();
  v = static_cast<int32_t>(w);
  return true;
}

bool WireReader::Raw(void* out, size_t size) {
  if (!Need(size)) return false;
  // The size test keeps memcpy from being called with a null pointer, which an empty span or
  // buffer may hold.
  if (size) std::memcpy(out, data_.data() + pos_, size);
  pos_ += size;
  return true;
}

bool WireReader::View(size_t size, std::span<const uint8_t>& out) {
  out = {};
  if (!Need(size)) return false;
  // Nothing is copied: the view points into the reader's input and is valid only as long as those
  // bytes are.
  out = data_.subspan(pos_, size);
  pos_ += size;
  return true;
}

bool WireReader::BytesView(std::span<const uint8_t>& out, size_t maxLen) {
  out = {};
  uint64_t len;
  if (!VarU(len)) return false;
  // The bound is checked on the 64-bit length, before the cast to size_t could cut it short.
  if (len > maxLen) return Fail();
  return View(static_cast<size_t>(len), out);
}

bool WireReader::Bytes(std::vector<uint8_t>& out, size_t maxLen) {
  std::span<const uint8_t> v;
  out.clear();
  if (!BytesView(v, maxLen)) return false;
  out.assign(v.begin(), v.end());
  return true;
}

bool WireReader::String(std::string& out, size_t maxLen) {
  std::span<const uint8_t> v;
  out.clear();
  if (!BytesView(v, maxLen)) return false;
  out.assign(reinterpret_cast<const char*>(v.data()), v.size());
  if (!IsValidUtf8(out)) {
    out.clear();
    return Fail();
  }
  return true;
}

bool WireReader::PaddedString(std::string& out, size_t maxLen) {
  out.clear();
  uint32_t len;
  if (!U32(len)) return false;
  if (len > maxLen) return Fail();
  std::span<const uint8_t> v;
  if (!View(len, v)) return false;
  // The outer % 4 turns 4 into 0 for lengths already aligned: 5 gives 3, 8 gives 0.
  size_t pad = (4 - len % 4) % 4;
  std::span<const uint8_t> padding;
  if (!View(pad, padding)) return false;
  out.assign(reinterpret_cast<const char*>(v.data()), v.size());
  if (!IsValidUtf8(out)) {
    out.clear();
    return Fail();
  }
  return true;
}

bool WireReader::Skip(size_t size) {
  if (!Need(size)) return false;
  pos_ += size;
  return true;
}

std::span<const uint8_t> WireReader::Rest() {
  if (failed_) return {};
  auto out = data_.subspan(pos_);
  pos_ = data_.size();
  return out;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    if ((c & 0xe0) == 0xc0) {
      len = 2;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      len = 3;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // The same code point could be spelled with more bytes than it needs, such as C0 80 for zero.
    // Refusing those leaves one spelling for each.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000))
      return false;
    if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += len;
  }
  return true;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (char ch : s)
    if ((static_cast<unsigned char>(ch) & 0xc0) != 0x80) ++n;
  return n;
}

std::string Utf8Truncate(std::string_view s, size_t maxChars) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) {
      // Cuts only where the next character starts, so the continuation bytes of the last kept one
      // stay with it. With a limit of 1, C3 A9 78 is cut to C3 A9.
      if (count == maxChars) return std::string(s.substr(0, i));
      ++count;
    }
  }
  return std::string(s);
}

}  // namespace net
