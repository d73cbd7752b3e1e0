/*
 * Tests the signed tokens a client presents and the loading of the secret that signs them. A token
 * is a base64url JSON payload with a subject and an expiry, a dot, and the base64url HMAC-SHA256
 * of that encoded payload. Verification takes the current time as an argument and tells malformed,
 * wrongly signed and expired tokens apart. The encoding itself is tested for having a single
 * accepted form.
 */
#include "relay/auth_token.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <filesystem>
#include <fstream>

namespace relay {
namespace {

// A fixed clock, so no result depends on when the tests run.
constexpr int64_t kNow = 1'700'000'000;

TEST(AuthToken, SignedTokenVerifiesUntilItExpires) {
  std::string token = SignToken("s3cret", "player-7", kNow + 60);
  auto ok = VerifyToken("s3cret", token, kNow);
  EXPECT_EQ(ok.status, TokenStatus::Ok);
  EXPECT_EQ(ok.subject, "player-7");
  EXPECT_EQ(ok.expiry, kNow + 60);
  EXPECT_EQ(VerifyToken("s3cret", token, kNow + 59).status, TokenStatus::Ok);
  // The expiry second itself is already too late: a token is valid only while now is less than its
  // expiry.
  EXPECT_EQ(VerifyToken("s3cret", token, kNow + 60).status, TokenStatus::Expired);
  // The token text holds no secret.
  EXPECT_EQ(token.find("s3cret"), std::string::npos);
}

TEST(AuthToken, WrongSecretOrTamperingIsABadSignature) {
  std::string token = SignToken("s3cret", "player-7", kNow + 60);
  EXPECT_EQ(VerifyToken("other", token, kNow).status, TokenStatus::BadSignature);

  // Payload swapped for one that claims a later expiry.
  std::string forged = SignToken("s3cret", "player-7", kNow + 999999);
  // The new payload is joined to the old signature, dot included. The signature covers the
  // payload, so it no longer fits.
  std::string mixed = forged.substr(0, forged.find('.')) + token.substr(token.find('.'));
  EXPECT_EQ(VerifyToken("s3cret", mixed, kNow).status, TokenStatus::BadSignature);

  // Each character of the signature matters.
  std::string flipped = token;
  // This is the second to last character on purpose. 32 bytes fill 42 characters and 4 bits of a
  // 43rd, so changing the final one could set its unused bits and make the token malformed instead
  // of badly signed.
  char& last = flipped[flipped.size() - 2];
  last = last == 'A' ? 'B' : 'A';
  EXPECT_EQ(VerifyToken("s3cret", flipped, kNow).status, TokenStatus::BadSignature);

  // A signature of the wrong length is not compared at all.
  std::string shortSig = token.substr(0, token.find('.') + 1) + Base64UrlEncode("abc");
  EXPECT_EQ(VerifyToken("s3cret", shortSig, kNow).status, TokenStatus::BadSignature);
}

TEST(AuthToken, MalformedTokens) {
  // Covers missing parts, a wrong number of dots, letters outside the alphabet on either side, and
  // excess length. The last case passes its length of 10 so that the trailing NUL stays in the
  // string.
  const std::string cases[] = {
      "",
      ".",
      "abc",
      "a.b.c",
      "!!!.AAAA",
      "AAAA.!!!",
      "A.AAAA",  // length 1 mod 4
      std::string(kMaxTokenLength + 1, 'A'),
      std::string("AAAA.AAAA\0", 10),
  };
  for (const std::string& t : cases)
    EXPECT_EQ(VerifyToken("k", t, kNow).status, TokenStatus::Malformed) << t;
}

TEST(AuthToken, SignedButMalformedPayloadIsMalformed) {
  // Correctly signed, so only the payload is at fault.
  auto signRaw = [](std::string_view secret, const std::string& json) {
    std::string body = Base64UrlEncode(json);
    unsigned char mac[32];
    unsigned int len = 0;
    // The MAC is taken over the encoded body, not over the raw JSON.
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &len);
    return body + "." + Base64UrlEncode(std::string(reinterpret_cast<char*>(mac), len));
  };
  // The control case: a good payload signed this way is accepted, so the failures below are not
  // caused by signRaw.
  ASSERT_EQ(VerifyToken("k", signRaw("k", R"({"sub":"x","exp":1700000001})"), kNow).status,
            TokenStatus::Ok);
  const char* payloads[] = {"not json",
                            "[]",
                            R"({"exp":1700000001})",
                            R"({"sub":"x"})",
                            R"({"sub":1,"exp":1700000001})",
                            R"({"sub":"x","exp":"1700000001"})",
                            R"({"sub":"x","exp":1700000001.5})"};
  for (const char* p : payloads)
    EXPECT_EQ(VerifyToken("k", signRaw("k", p), kNow).status, TokenStatus::Malformed) << p;
}

TEST(AuthToken, Base64UrlRoundTripsAndRejectsNonCanonical) {
  // Lengths 0 to 3 cover each way a 3-byte group can end; the last string keeps its NUL through
  // the explicit length.
  for (std::string s : {std::string(""), std::string("f"), std::string("fo"), std::string("foo"),
                        std::string("\xff\xfe\x00\x01", 4)}) {
    auto back = Base64UrlDecode(Base64UrlEncode(s));
    ASSERT_TRUE(back) << s;
    EXPECT_EQ(*back, s);
  }
  // The 16 bits split into 62, 63 and 60, which are "-", "_" and "8", so both URL-specific letters
  // appear.
  EXPECT_EQ(Base64UrlEncode("\xfb\xff"), "-_8");
  EXPECT_FALSE(Base64UrlDecode("Zm9="));  // padding is not used
  EXPECT_FALSE(Base64UrlDecode("Zh"));    // trailing bits set: "Zg" is the canonical "f"
  EXPECT_TRUE(Base64UrlDecode("Zg"));
}

TEST(AuthToken, SecretFromFileOrEnvironment) {
  auto dir = std::filesystem::temp_directory_path() / "auth_token_test_secret";
  std::filesystem::create_directories(dir);
  auto file = dir / "secret";
  {
    // The inner block closes the file, so its content is written out before it is loaded.
    std::ofstream out(file);
    out << "file-secret\n";
  }
  // The file wins over the environment, and its line end is not part of the secret.
  auto fromFile = LoadAuthSecret(file.string(), "env-secret");
  ASSERT_TRUE(fromFile.secret);
  EXPECT_EQ(*fromFile.secret, "file-secret");
  EXPECT_TRUE(fromFile.error.empty());

  auto fromEnv = LoadAuthSecret("", "env-secret");
  ASSERT_TRUE(fromEnv.secret);
  EXPECT_EQ(*fromEnv.secret, "env-secret");
  EXPECT_EQ(fromEnv.source, "environment");

  // Having no secret configured is not an error, unlike a named file that fails to load.
  auto none = LoadAuthSecret("", nullptr);
  EXPECT_FALSE(none.secret);
  EXPECT_TRUE(none.error.empty());
  EXPECT_FALSE(LoadAuthSecret("", "").secret);

  // A named file that cannot be read does not fall back to the environment, and the error names
  // the path.
  auto missing = LoadAuthSecret((dir / "missing").string(), "env-secret");
  EXPECT_FALSE(missing.secret);
  EXPECT_NE(missing.error.find("missing"), std::string::npos);

  {
    std::ofstream out(file);
    // White space alone counts as empty.
    out << " \n";
  }
  auto blank = LoadAuthSecret(file.string(), nullptr);
  EXPECT_FALSE(blank.secret);
  EXPECT_NE(blank.error.find("empty"), std::string::npos);
  // Errors never carry the secret's value.
  EXPECT_EQ(missing.error.find("env-secret"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace relay
