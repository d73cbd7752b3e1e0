/*
 * Checks the relay's own SHA-256, HMAC and byte comparison against outside references. Fixed
 * digests, written as hex, catch an error in the basic algorithm. Random keys and data of many
 * lengths are then compared with OpenSSL to catch errors at block edges. The comparison function
 * is checked for its results on equal, differing and unequally long inputs.
 */
#include "relay/hmac_sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <string>

namespace {

using relay::HmacSha256;
using relay::Sha256;
using relay::Sha256Digest;

// Writes the high four bits first, in lower case, to match the expected strings. The byte 0xba
// gives "ba".
std::string Hex(const Sha256Digest& d) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : d) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(HmacSha256, PublishedVectors) {
  // The 56-byte text leaves no room in its 64-byte block for the padding byte and the 8-byte
  // length, so a second block is needed. A million bytes is exactly 15,625 blocks, so the padding
  // fills a block of its own.
  const struct {
    std::string data;
    const char* digest;
  } hashes[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& h : hashes) EXPECT_EQ(Hex(Sha256(h.data)), h.digest) << h.data.size();

  std::string key4;
  // Builds the 25-byte key 0x01 to 0x19.
  for (int i = 1; i <= 25; ++i) key4 += static_cast<char>(i);
  // The 131-byte keys are longer than the 64-byte block, so HMAC has to hash them down before use.
  const struct {
    std::string key, data;
    const char* mac;
  } macs[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {key4, std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. "
       "The key needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& m : macs) EXPECT_EQ(Hex(HmacSha256(m.key, m.data)), m.mac) << m.data;
}

// Every key and data length around the block and padding edges, against OpenSSL.
TEST(HmacSha256, MatchesOpenSsl) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated from the two
  // lengths it prints.
  std::mt19937 rng(11);
  auto bytes = [&](size_t n) {
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
  };
  // A key of 64 bytes is used as it is and one of 65 is hashed first, so both sides of that edge
  // are here. Data from 0 to 200 bytes crosses the padding edges at 55/56, 119/120 and 183/184.
  for (size_t keyLength : {0, 1, 31, 32, 63, 64, 65, 127, 128, 200}) {
    for (size_t dataLength = 0; dataLength <= 200; ++dataLength) {
      std::string key = bytes(keyLength), data = bytes(dataLength);
      Sha256Digest expected{};
      unsigned int len = 0;
      HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), expected.data(), &len);
      ASSERT_EQ(HmacSha256(key, data), expected) << keyLength << " " << dataLength;
    }
  }
}

TEST(HmacSha256, ConstantTimeEqual) {
  const std::vector<uint8_t> a = {1, 2, 3, 4};
  // The differences sit in the last byte, in the first byte, and in the length alone, where the
  // shorter input is a prefix of the longer.
  const struct {
    std::vector<uint8_t> b;
    bool equal;
  } cases[] = {
      {{1, 2, 3, 4}, true}, {{1, 2, 3, 5}, false},    {{0, 2, 3, 4}, false},
      {{1, 2, 3}, false},   {{1, 2, 3, 4, 5}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(relay::ConstantTimeEqual(a, c.b), c.equal);
  EXPECT_TRUE(relay::ConstantTimeEqual({}, {}));
}

}  // namespace
