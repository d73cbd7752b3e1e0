#pragma once

// Wire format (stable; later changes are additive).
//
// Little-endian binary. WireWriter appends to a byte vector; WireReader reads from a byte span
// and never reads past its end: a failed read sets the reader's failed flag, returns false and
// leaves the output at a neutral value, and every later read fails too. Decoders check Ok() (and
// usually AtEnd()) at the end, so malformed input is refused as a whole.
//
// Strings are UTF-8 with a length prefix and are checked for valid UTF-8 on read.
// Varints are unsigned LEB128 (at most 10 bytes); signed varints use zig-zag coding.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Version byte at the start of every packet of the relay protocol.
inline constexpr uint8_t kWireVersion = 1;

class WireWriter {
 public:
  WireWriter() = default;
  explicit WireWriter(std::vector<uint8_t>& external) : out_(&external) {}

  void U8(uint8_t v) { buf().push_back(v); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
  void F32(float v);
  void F64(double v);
  void VarU(uint64_t v);
  void VarI(int64_t v) { VarU((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  // Raw bytes, no prefix.
  void Raw(std::span<const uint8_t> bytes);
  void Raw(const void* data, size_t size) {
    Raw(std::span<const uint8_t>(static_cast<const uint8_t*>(data), size));
  }
  // Length-prefixed (varint) bytes and strings.
  void Bytes(std::span<const uint8_t> bytes);
  void String(std::string_view s);
  // u32 length prefixed string padded with zeros to a multiple of 4 (RPC argument layout).
  void PaddedString(std::string_view s);

  size_t Size() const { return out_ ? out_->size() : own_.size(); }
  std::vector<uint8_t>& Buffer() { return buf(); }
  const std::vector<uint8_t>& Buffer() const { return out_ ? *out_ : own_; }
  std::vector<uint8_t> Take() { return std::move(buf()); }
  // Overwrites 4 bytes at `at` (for sizes known only later).
  void PatchU32(size_t at, uint32_t v);

 private:
  std::vector<uint8_t>& buf() { return out_ ? *out_ : own_; }
  std::vector<uint8_t> own_;
  std::vector<uint8_t>* out_ = nullptr;
};

class WireReader {
 public:
  WireReader() = default;
  explicit WireReader(std::span<const uint8_t> data) : data_(data) {}

  bool U8(uint8_t& v);
  bool Bool(bool& v);  // only 0 or 1 are accepted
  bool U16(uint16_t& v);
  bool U32(uint32_t& v);
  bool U64(uint64_t& v);
  bool I32(int32_t& v);
  bool I64(int64_t& v);
  bool F32(float& v);
  bool F64(double& v);
  bool VarU(uint64_t& v);
  // A varint that must fit `max` (inclusive).
  bool VarU32(uint32_t& v, uint32_t max = UINT32_MAX);
  bool VarI(int64_t& v);
  bool VarI32(int32_t& v);
  bool Raw(void* out, size_t size);
  // A view of the next `size` bytes, consumed.
  bool View(size_t size, std::span<const uint8_t>& out);
  // Length-prefixed bytes and strings with an upper bound on the length.
  bool Bytes(std::vector<uint8_t>& out, size_t maxLen);
  bool BytesView(std::span<const uint8_t>& out, size_t maxLen);
  bool String(std::string& out, size_t maxLen);
  bool PaddedString(std::string& out, size_t maxLen);
  bool Skip(size_t size);
  // Everything left, consumed.
  std::span<const uint8_t> Rest();

  bool Ok() const { return !failed_; }
  bool AtEnd() const { return !failed_ && pos_ == data_.size(); }
  size_t Remaining() const { return failed_ ? 0 : data_.size() - pos_; }
  size_t Position() const { return pos_; }
  // Marks the input malformed (a decoder found a value out of range).
  bool Fail() {
    failed_ = true;
    return false;
  }

 private:
  bool Need(size_t n) {
    if (failed_ || data_.size() - pos_ < n) return Fail();
    return true;
  }
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s);
// Number of code points of valid UTF-8 text.
size_t Utf8Length(std::string_view s);
// The first `maxChars` code points of valid UTF-8 text.
std::string Utf8Truncate(std::string_view s, size_t maxChars);

}  // namespace net
