// The reference judge service: local scoring from the pixels, the upstream judge against a
// fake endpoint that checks what it was sent, and the service's own checks (token, size, rate,
// logs), over HTTP on 127.0.0.1.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app.h"
#include "engine/base64.h"
#include "engine/render/png.h"
#include "games/draw_it/judge_protocol.h"
#include "games/draw_it/pixel_raster.h"
#include "relay/auth_token.h"
#include "tests/games/draw_it/fake_upstream.h"
#include "tools/judge_service/judge_service.h"

namespace {

using game::DrawIt::Color32;
using game::DrawIt::PixelRaster;

// A board as the game exports it, with a few strokes.
std::vector<uint8_t> Drawing(int strokes, int size, uint8_t shade) {
  PixelRaster r;
  r.Reset(256, 256, game::DrawIt::kWhite);
  // The end points stay on the 256 pixel board for the 12 strokes used at most: at i = 11 the line
  // runs from x = 217 to x = 79, and the remainders keep y between 40 and 229. With 0 strokes the
  // board stays white.
  for (int i = 0; i < strokes; ++i)
    r.Line({30 + i * 17, 40 + (i * 37) % 150}, {200 - i * 11, 60 + (i * 53) % 170},
           Color32{shade, static_cast<uint8_t>(40 + i * 20), 90, 255}, size, nullptr);
  engine::Image image(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // The raster's row 0 is the bottom row and the image's is the top one, so the rows are
      // flipped here as they are in the game's export.
      Color32 c = r.At(x, 255 - y);
      uint8_t* p = image.Pixel(x, y);
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  return *engine::EncodePng(image);
}

std::string Request(const std::vector<std::vector<uint8_t>>& pictures, const std::string& prompt,
                    const std::vector<std::string>& names = {}) {
  nlohmann::json j;
  j["prompt"] = prompt;
  j["submissions"] = nlohmann::json::array();
  // The list of names may be shorter than the list of pictures; the rest are called p0, p1 and so
  // on by position.
  for (size_t i = 0; i < pictures.size(); ++i)
    j["submissions"].push_back({{"index", i},
                                {"nickname", i < names.size() ? names[i] : "p" + std::to_string(i)},
                                {"imageBase64", engine::Base64Encode(pictures[i])}});
  return j.dump();
}

// The verdicts as the game reads them.
std::vector<game::DrawIt::JudgeVerdict> Read(const std::string& envelope, size_t n) {
  std::vector<game::DrawIt::JudgeSubmission> s;
  // The player number is set to the position, so a verdict's number can be compared directly with
  // the index of the picture sent.
  for (size_t i = 0; i < n; ++i) s.push_back({static_cast<int>(i), "", {1}});
  // The parser writes its errors to the log of the App in scope. Having one here lets the check
  // below tell a real answer from the backup verdicts, which would also have the right count.
  engine::App app;
  engine::App::Scope scope(app);
  auto v = game::DrawIt::ParseAIResponse(envelope, s);
  EXPECT_FALSE(app.GetLog().Contains("Parse error")) << envelope.substr(0, 200);
  return v;
}

httplib::Result Post(judgesvc::JudgeService& service, const std::string& body,
                     const std::string& token = "") {
  httplib::Client client("127.0.0.1", service.Port());
  httplib::Headers headers;
  // An empty token sends no Authorization header at all, which is the case of a caller without a
  // token.
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return client.Post("/judge", headers, body, "application/json");
}

TEST(LocalJudge, ScoresComeFromThePixelsAndStayTheSame) {
  // With default options the service has no upstream judge and scores the pictures itself.
  judgesvc::JudgeService service({});
  ASSERT_TRUE(service.Start()) << service.Error();
  // The positions matter below: 0 is a busy board, 1 a sparse one with a single thin stroke, and 2
  // is empty.
  std::vector<std::vector<uint8_t>> pictures = {Drawing(6, 8, 20), Drawing(1, 4, 200),
                                                Drawing(0, 4, 0), Drawing(12, 20, 90)};
  auto first = Post(service, Request(pictures, "cat"));
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  // The verdicts keep the order of the answer, and the service answers in the order of the
  // request, so v[i] belongs to pictures[i].
  auto v = Read(first->body, pictures.size());
  ASSERT_EQ(v.size(), 4u);
  std::set<int> scores;
  for (auto& x : v) {
    scores.insert(x.score);
    EXPECT_FALSE(x.comment.empty());
    EXPECT_LT(x.comment.size(), 120u);
  }
  EXPECT_EQ(scores.size(), 4u);  // varied
  EXPECT_EQ(v[2].score, 0);      // the empty board
  EXPECT_NE(v[0].comment.find("cat"), std::string::npos);
  EXPECT_GT(v[0].score, v[1].score);  // more of the board used

  auto again = Post(service, Request(pictures, "cat"));
  ASSERT_TRUE(again);
  // Compares index, score and comment, so neither the points nor the words may change when the
  // same pictures are sent again.
  EXPECT_EQ(Read(again->body, pictures.size()), v);  // stable per drawing
}

TEST(LocalJudge, MeasuresWhatItScores) {
  // A blank board is still a readable picture; its coverage is exactly 0, which keeps it apart
  // from a file that cannot be decoded.
  auto blank = judgesvc::MeasureDrawing(Drawing(0, 1, 0));
  EXPECT_TRUE(blank.readable);
  EXPECT_EQ(blank.coverage, 0);
  auto some = judgesvc::MeasureDrawing(Drawing(3, 8, 20));
  EXPECT_GT(some.coverage, 0.01);
  EXPECT_GT(some.spread, 0.2);
  EXPECT_GE(some.strokes, 1);
  // Three bytes are no PNG. Bad image data is reported through the flag.
  EXPECT_FALSE(judgesvc::MeasureDrawing({1, 2, 3}).readable);
  // A picture that cannot be read still gets a verdict of 0 points under its own index, so the
  // answer keeps one entry per drawing.
  judgesvc::LocalVerdict broken = judgesvc::ScoreLocally({3, {9, 9}}, "cat");
  EXPECT_EQ(broken.score, 0);
  EXPECT_EQ(broken.index, 3);
}

TEST(UpstreamJudge, DrawingsGoAsImagePartsWithoutNamesAndTheAnswerComesBack) {
  // Declared before the service, so it is destroyed after it and the service never outlives the
  // endpoint it calls.
  drawtest::FakeUpstream upstream;
  const std::string answer = judgesvc::WrapAsChatCompletion(
      "[{\"index\":0,\"score\":77,\"comment\":\"A proud cat.\"},{\"index\":1,\"score\":64,"
      "\"comment\":\"Cute.\"}]");
  upstream.Answer(200, answer);
  judgesvc::Options o;
  // Plain http is accepted here even though a key is set, because the address is on this machine;
  // AKeyMustNotTravelInTheClear shows the same scheme refused for another host.
  o.upstreamUrl = upstream.Url();
  o.upstreamKey = "sk-test-key";
  o.upstreamModel = "vision-model";
  judgesvc::JudgeService service(o);
  ASSERT_TRUE(service.Start()) << service.Error();
  std::vector<std::vector<uint8_t>> pictures = {Drawing(4, 8, 20), Drawing(2, 6, 120)};
  // The surnames are words that would not occur in the request by chance, so finding one would
  // mean that a player's name was sent on.
  auto reply = Post(service, Request(pictures, "cat", {"Zelda Secretname", "Hugo Hiddenname"}));
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->status, 200);
  // The upstream's answer is passed on byte for byte; reading it is left to the game.
  EXPECT_EQ(reply->body, answer);
  EXPECT_EQ(Read(reply->body, 2)[0].score, 77);

  EXPECT_EQ(upstream.Authorization(), "Bearer sk-test-key");
  std::string sent = upstream.Body();
  EXPECT_EQ(sent.find("Secretname"), std::string::npos);
  EXPECT_EQ(sent.find("Hiddenname"), std::string::npos);
  nlohmann::json j = nlohmann::json::parse(sent);
  EXPECT_EQ(j["model"], "vision-model");
  ASSERT_EQ(j["messages"].size(), 2u);
  EXPECT_EQ(j["messages"][0]["role"], "system");
  std::vector<std::string> images;
  // The user message is a list of parts: a text part first, with the prompt in quotes, and one
  // image part per drawing.
  for (const auto& part : j["messages"][1]["content"]) {
    if (part["type"] == "image_url") images.push_back(part["image_url"]["url"]);
    if (part["type"] == "text") {
      EXPECT_EQ(part["text"].get<std::string>().find("Zelda"), std::string::npos);
    }
  }
  ASSERT_EQ(images.size(), 2u);
  // Checking the second picture in full shows that the order is kept and that the PNG bytes go out
  // unchanged.
  EXPECT_EQ(images[1], "data:image/png;base64," + engine::Base64Encode(pictures[1]));
  EXPECT_NE(j["messages"][1]["content"][0]["text"].get<std::string>().find("\"cat\""),
            std::string::npos);

  // A failing upstream, or one whose answer runs past the cap, is a server problem for the
  // game; the key never reaches the log.
  for (const std::string& bad :
       {std::string("{}"), std::string(o.maxUpstreamAnswerBytes + 1, 'x')}) {
    // The two-character body goes out with status 500. The oversized one goes out with 200, so
    // only its length can make it fail.
    upstream.Answer(bad.size() > 2 ? 200 : 500, bad);
    auto failed = Post(service, Request(pictures, "cat"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 502);
  }
  // Covers the successful request and both failures, since the log collects over the life of the
  // service. Forty base64 characters stand for the first 30 bytes of the picture.
  for (const std::string& line : service.LogLines()) {
    EXPECT_EQ(line.find("sk-test-key"), std::string::npos) << line;
    EXPECT_EQ(line.find(engine::Base64Encode(pictures[0]).substr(0, 40)), std::string::npos);
  }
}

// Bad settings are caught by Start(), before any request is taken. The three cases are a key over
// plain http to another host, an unknown scheme, and a remote judge without a key.
TEST(UpstreamJudge, AKeyMustNotTravelInTheClear) {
  judgesvc::Options o;
  o.upstreamUrl = "http://judge.example.com/v1/chat/completions";
  o.upstreamKey = "k";
  judgesvc::JudgeService plain(o);
  EXPECT_FALSE(plain.Start());
  // The options carry over from case to case, so the key is still set here and the scheme is the
  // only new fault.
  o.upstreamUrl = "ftp://x";
  judgesvc::JudgeService odd(o);
  EXPECT_FALSE(odd.Start());
  o.upstreamUrl = "https://judge.example.com/v1/chat/completions";
  // The address is acceptable now, so the missing key alone has to cause the refusal.
  o.upstreamKey = "";
  judgesvc::JudgeService keyless(o);
  EXPECT_FALSE(keyless.Start());
}

TEST(JudgeServiceChecks, TokensSizeAndRate) {
  const std::string secret = "relay-secret";
  judgesvc::Options o;
  o.secret = secret;
  // Large enough for the small drawing below and smaller than the 80 KB body of the "too large"
  // case.
  o.maxRequestBytes = 64 * 1024;
  o.rateBurst = 5;
  // One new request a minute is so slow that the burst of 5 is not refilled while the test runs.
  o.ratePerMinute = 1;
  judgesvc::JudgeService service(o);
  ASSERT_TRUE(service.Start()) << service.Error();
  // Token expiry is given in seconds since the epoch, so the clock is brought to that unit.
  int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  std::string good = relay::SignToken(secret, "host", now + 600);
  std::string body = Request({Drawing(2, 6, 30)}, "fish");
  struct Case {
    const char* name;
    std::string body, token;
    int status;
  } cases[] = {
      {"no token", body, "", 401},
      {"a token of another secret", body, relay::SignToken("other", "host", now + 600), 401},
      {"an expired token", body, relay::SignToken(secret, "host", now - 5), 401},
      {"a good token", body, good, 200},
      {"not a request", "{\"prompt\": 3}", good, 400},
      {"too large", std::string(80 * 1024, ' '), good, 413},
      {"over the rate", body, good, 429},
  };
  // The order of the cases is part of the test, as they share one allowance. The last one gets 429
  // only because at least five of the six before it used up the burst, so requests refused for
  // their token count as well.
  for (const Case& c : cases) {
    auto r = Post(service, c.body, c.token);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name;
  }
  // Neither the whole token nor its first 20 characters may appear, so logging a shortened token
  // would fail too.
  for (const std::string& line : service.LogLines()) {
    EXPECT_EQ(line.find(good), std::string::npos);
    EXPECT_EQ(line.find(good.substr(0, 20)), std::string::npos);
  }
}

// Calls the parser directly, without HTTP. An empty list of drawings is a valid request, with or
// without spaces between the brackets; a missing list, a missing picture or text that is not
// base64 is refused.
TEST(JudgeServiceChecks, MalformedRequestsAreRefused) {
  struct Case {
    std::string body;
    bool ok;
  } cases[] = {
      {"{\"prompt\":\"a\",\"submissions\":[]}", true},
      {"[]", false},
      {"{\"prompt\":\"a\"}", false},
      {"{\"prompt\":\"a\",\"submissions\":[{\"index\":0}]}", false},
      {"{\"prompt\":\"a\",\"submissions\":[{\"index\":0,\"imageBase64\":\"@@@\"}]}", false},
      {"{\"prompt\":\"a\",\"submissions\":[" + std::string(20, ' ') + "]}", true},
  };
  for (const Case& c : cases) {
    judgesvc::JudgeRequest r;
    std::string error;
    EXPECT_EQ(judgesvc::ParseJudgeRequest(c.body, r, error), c.ok) << c.body;
  }
  std::string many = "{\"prompt\":\"a\",\"submissions\":[";
  // Builds 17 entries, with a comma before each but the first. The closing brackets are added in
  // the call below, so the text is whole JSON and it is not refused for bad syntax.
  for (int i = 0; i < 17; ++i)
    many += std::string(i ? "," : "") + "{\"index\":0,\"imageBase64\":\"\"}";
  judgesvc::JudgeRequest r;
  std::string error;
  EXPECT_FALSE(judgesvc::ParseJudgeRequest(many + "]}", r, error));
}

}  // namespace
