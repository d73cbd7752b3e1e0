/*
 * Computes SHA-256 digests and HMAC tags over byte strings and compares byte spans for equality.
 * Sha256State takes its input in pieces: Update fills a 64-byte buffer and mixes each full block
 * into h_, and Final pads the rest and reads the digest out of h_. HmacSha256 runs two such
 * states, feeding the digest of the first into the second. A state serves one message only,
 * because Final pushes the padding through the same buffer and h_.
 */
#include "relay/hmac_sha256.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace relay {
namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr size_t kBlock = 64;

class Sha256State {
 public:
  void Update(std::string_view data) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    size_t n = data.size();
    length_ += n;
    while (n > 0) {
      size_t take = std::min(n, kBlock - used_);
      std::memcpy(buffer_ + used_, p, take);
      used_ += take;
      p += take;
      n -= take;
      // Compressing as soon as the buffer is full keeps used_ below 64 between calls; Final's
      // padding arithmetic relies on that.
      if (used_ == kBlock) {
        Compress(buffer_);
        used_ = 0;
      }
    }
  }

  Sha256Digest Final() {
    // Taken before the padding goes in, since Update adds the padding to length_ too.
    uint64_t bits = length_ * 8;
    uint8_t pad[kBlock * 2] = {0x80};
    // Fills up to byte 56 of a block, leaving eight for the bit count. With used_ = 3 that is 53
    // bytes, and 3 + 53 + 8 = 64. With used_ = 60 the count no longer fits, so 60 bytes run into a
    // second block: 60 + 60 + 8 = 128.
    size_t padLength = (used_ < 56 ? 56 : 120) - used_;
    for (int i = 0; i < 8; ++i) pad[padLength + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update({reinterpret_cast<const char*>(pad), padLength + 8});
    Sha256Digest out;
    for (int i = 0; i < 8; ++i)
      for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(h_[i] >> (24 - 8 * b));
    return out;
  }

 private:
  // Words are assembled big-endian by shifts, so the result does not depend on the machine's byte
  // order. The sums wrap modulo 2^32, as the algorithm requires.
  void Compress(const uint8_t* block) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t{block[i * 4]} << 24 | uint32_t{block[i * 4 + 1]} << 16 |
             uint32_t{block[i * 4 + 2]} << 8 | uint32_t{block[i * 4 + 3]};
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
      uint32_t choice = (e & f) ^ (~e & g);
      uint32_t t1 = h + s1 + choice + kRound[i] + w[i];
      uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
      uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
      uint32_t t2 = s0 + majority;
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // Adding to the old values, not replacing them, chains each block to those before it.
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    h_[5] += f;
    h_[6] += g;
    h_[7] += h;
  }

  uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t buffer_[kBlock] = {};
  size_t used_ = 0;
  uint64_t length_ = 0;
};

std::string_view View(const Sha256Digest& d) {
  return {reinterpret_cast<const char*>(d.data()), d.size()};
}

}  // namespace

Sha256Digest Sha256(std::string_view data) {
  Sha256State s;
  s.Update(data);
  return s.Final();
}

Sha256Digest HmacSha256(std::string_view key, std::string_view data) {
  uint8_t block[kBlock] = {};
  // A key longer than a block is replaced by its 32-byte digest; a shorter one keeps the zeros
  // block was initialised with as padding.
  if (key.size() > kBlock) {
    Sha256Digest hashed = Sha256(key);
    std::memcpy(block, hashed.data(), hashed.size());
  } else {
    std::memcpy(block, key.data(), key.size());
  }
  uint8_t inner[kBlock], outer[kBlock];
  for (size_t i = 0; i < kBlock; ++i) {
    inner[i] = block[i] ^ 0x36;
    outer[i] = block[i] ^ 0x5c;
  }
  Sha256State in;
  in.Update({reinterpret_cast<const char*>(inner), kBlock});
  in.Update(data);
  Sha256Digest innerDigest = in.Final();
  Sha256State out;
  out.Update({reinterpret_cast<const char*>(outer), kBlock});
  out.Update(View(innerDigest));
  return out.Final();
}

bool ConstantTimeEqual(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return false;
  // volatile makes every read and write of diff happen, so the loop is not cut short at the first
  // difference. Two empty spans compare equal.
  volatile uint8_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff = diff | (a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace relay
