// Room codes, the region table and region medians.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/session/cloud_regions.h"
#include "core/session/matchmaking_region_resolver.h"
#include "core/session/nimbra_regions.h"
#include "core/session/room_code.h"
#include "engine/app.h"
#include "engine/random.h"
#include "net/cloud_settings.h"

namespace {

using game::MatchmakingRegionResolver;
using game::NimbraRegions;
using game::RoomCode;

// Checks the static lookups that tie a room code to a cloud region, and the medians that rank
// regions by ping. The last character of a code names its region through the position in
// NimbraRegions::AllRegions, so the order of that table is part of what a code means: moving an
// entry makes existing codes name another region. Creating, validating and reading codes, and the
// check of a cloud's settings, all rest on that table. The median tests stand apart and need no
// App, whereas drawing a code without passing a generator needs a current one.
TEST(RegionTableTest, CodesAndCharactersInTableOrder) {
  const char* chars = "123456789ABCDEFGHJK";
  // An assert, because the loop indexes chars with the same i and a longer table would run past
  // the string.
  ASSERT_EQ(NimbraRegions::AllRegions.size(), 19u);
  for (size_t i = 0; i < NimbraRegions::AllRegions.size(); ++i) {
    const char* region = NimbraRegions::AllRegions[i];
    SCOPED_TRACE(region);
    EXPECT_EQ(NimbraRegions::RegionToChar(region), chars[i]);
    EXPECT_EQ(NimbraRegions::CharToRegion(static_cast<char32_t>(chars[i])), region);
    EXPECT_EQ(NimbraRegions::GetRegionIndex(region), static_cast<int>(i));
  }
  EXPECT_EQ(NimbraRegions::AllRegions[4], std::string("eu"));
  EXPECT_EQ(NimbraRegions::AllRegions[16], std::string("us"));
  EXPECT_EQ(NimbraRegions::RegionToChar("EU"), '5');  // looked up in lower case
  // Unknown names fall back to '1', the character of asia, so only GetRegionIndex with its -1
  // tells an unknown region from asia.
  EXPECT_EQ(NimbraRegions::RegionToChar("mars"), '1');
  EXPECT_EQ(NimbraRegions::GetRegionIndex("mars"), -1);
  EXPECT_EQ(NimbraRegions::CharToRegion(U'k'), "usw");  // upper-cased first
  for (char32_t c : {U'L', U'Y', U'0', U'I', U'Z', U'é', U'\0'}) {
    EXPECT_FALSE(NimbraRegions::IsRegionChar(c)) << static_cast<int>(c);
    EXPECT_EQ(NimbraRegions::CharToRegion(c), "asia");
  }
}

TEST(RegionTableTest, ACloudMayOnlyNameRegionsOfTheTable) {
  auto cloud = [](std::vector<std::string> regions) {
    net::CloudSettings c;
    for (auto& r : regions) c.regions.push_back({r, "127.0.0.1", 27015});
    return c;
  };
  EXPECT_EQ(game::CheckCloudRegions(cloud({"eu", "us", "usw"}), "c.json"), "");
  const std::string known =
      " is not a region room codes can name (known regions: asia, au, cae, cn, eu, hk, in, jp, "
      "kr, rue, ru, ruk, za, sa, tr, uae, us, ussc, usw)";
  // The check stops at the first unknown region: "mars" is reported and "moon" is not.
  EXPECT_EQ(game::CheckCloudRegions(cloud({"eu", "mars", "moon"}), "c.json"),
            "cloud settings c.json: region \"mars\"" + known);
  // Spelt otherwise, a region is another region for the cloud.
  EXPECT_EQ(game::CheckCloudRegions(cloud({"EU"}), "c.json"),
            "cloud settings c.json: region \"EU\"" + known);
}

TEST(RoomCodeTest, Validation) {
  struct Case {
    const char* code;
    bool valid;
    const char* region;
  };
  const Case cases[] = {
      {"K7PQ5", true, "eu"},     {"k7pq5", true, "eu"},    {"ABCDH", true, "us"},
      {"9999K", true, "usw"},    {"AAAA1", true, "asia"},  {"KIPQ5", false, "eu"},
      {"K7OQ5", false, "eu"},    {"K0PQ5", false, "eu"},   {"K7PQL", false, "asia"},
      {"K7PQY", false, "asia"},  {"K7PQ0", false, "asia"}, {"K7PQ", false, "asia"},
      {"K7PQ55", false, "asia"}, {"", false, "asia"},      {"     ", false, "asia"},
      {" K7PQ5", false, "asia"}, {"K7P-5", false, "eu"},   {"K7Pé5", false, "eu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(RoomCode::IsThisRoomCodeValid(c.code), c.valid);
    EXPECT_EQ(RoomCode::ExtractRegion(c.code), c.region);
  }
}

TEST(RoomCodeTest, CreatedCodesAreValidAndNameTheirRegion) {
  engine::Random rnd(3);
  std::set<char> seen;
  for (const char* region : NimbraRegions::AllRegions) {
    for (int i = 0; i < 50; ++i) {
      std::string code = RoomCode::Create(region, rnd);
      ASSERT_EQ(code.size(), 5u);
      EXPECT_TRUE(RoomCode::IsThisRoomCodeValid(code)) << code;
      EXPECT_EQ(RoomCode::ExtractRegion(code), region) << code;
      // Leaves out the fifth character, which is the region's and not drawn.
      seen.insert(code.begin(), code.begin() + 4);
    }
  }
  EXPECT_EQ(seen.size(), RoomCode::Alphabet.size());  // every alphabet character is drawn
  std::string unknown = RoomCode::Create("mars", rnd);
  EXPECT_EQ(unknown.back(), '1');
  EXPECT_EQ(RoomCode::ExtractRegion(unknown), "asia");
}

TEST(RoomCodeTest, EachAppDrawsFromItsOwnOsSeededGenerator) {
  // Two peers with the same App seed still draw different codes.
  engine::AppOptions options;
  options.seed = 7;
  engine::App first(options), second(options);
  std::vector<std::string> a, b;
  {
    // Create without a generator uses the current App's, so each batch needs its own scope.
    engine::App::Scope scope(first);
    for (int i = 0; i < 8; ++i) a.push_back(RoomCode::Create("eu"));
  }
  {
    engine::App::Scope scope(second);
    for (int i = 0; i < 8; ++i) b.push_back(RoomCode::Create("eu"));
  }
  EXPECT_NE(a, b);
  EXPECT_EQ(&RoomCode::Generator(first), &RoomCode::Generator(first));
  EXPECT_NE(&RoomCode::Generator(first), &RoomCode::Generator(second));
}

TEST(RegionMedianTest, MediansInFloat32HalfToEven) {
  struct Case {
    std::vector<int> samples;
    int median;
  };
  // Halves go to the even neighbour: 40.5 gives 40, 41.5 gives 42. In the last row 16777217
  // becomes 16777216 as a float, the sum 33554434 rounds to 33554432, and half of that is
  // 16777216.
  const Case cases[] = {
      {{40, 80, 41}, 41},
      {{40, 41}, 40},
      {{41, 42}, 42},
      {{20}, 20},
      {{}, 0},
      {{90, 10, 30, 20}, 25},
      {{11, 10, 13, 12}, 12},
      {{3, 2}, 2},
      // Beyond float32's exact range the float sum decides (the exact mean would give 16777218).
      {{16777217, 16777218}, 16777216},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.samples));
    EXPECT_EQ(MatchmakingRegionResolver::GetMedianPing(c.samples), c.median);
  }
}

TEST(RegionMedianTest, RankIsStableAndSkipsRegionsWithoutSamples) {
  // The medians are us 80, eu 30 (from 30.5), jp 80 and au 30. Ties keep the order given here, so
  // eu stays before au and us before jp.
  MatchmakingRegionResolver::Samples samples = {
      {"us", {80, 81, 79}}, {"eu", {30, 31}}, {"asia", {}}, {"jp", {80}}, {"au", {30, 30}},
  };
  auto ranked = MatchmakingRegionResolver::Rank(samples);
  std::vector<game::RegionPingResult> expected = {{"eu", 30}, {"au", 30}, {"us", 80}, {"jp", 80}};
  EXPECT_EQ(ranked, expected);
  EXPECT_EQ(MatchmakingRegionResolver::Describe(ranked), "eu(30ms), au(30ms), us(80ms), jp(80ms)");
}

}  // namespace
