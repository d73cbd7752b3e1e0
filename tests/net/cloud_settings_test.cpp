/*
 * Checks how a JSON text of region endpoints becomes either settings or an error message.
 * ParseCloudSettings takes the text and a file name to show in the message, while
 * LoadCloudSettings takes a path and reads the text from disk. Ok() has to be checked before the
 * settings are used, since a failure carries only its reason in the error text. The tests look for
 * fragments of that text, not its full wording.
 */
#include "net/cloud_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace net {
namespace {

TEST(CloudSettings, ParsesRegionsInFileOrder) {
  auto r = ParseCloudSettings(
      R"({"regions": {"us": "127.0.0.1:27016", "eu": "localhost:27015", "asia": "10.0.0.7:9"}})",
      "cloud.json");
  ASSERT_TRUE(r.Ok()) << r.error;
  ASSERT_EQ(r.settings->regions.size(), 3u);
  // "us" stays first although "asia" and "eu" sort before it, so storing the regions by sorted key
  // would fail here.
  EXPECT_EQ(r.settings->regions[0].region, "us");
  EXPECT_EQ(r.settings->regions[0].host, "127.0.0.1");
  EXPECT_EQ(r.settings->regions[0].port, 27016);
  // Find gives a pointer that is null for a region not in the file, so it is checked before use.
  const RegionEndpoint* eu = r.settings->Find("eu");
  ASSERT_NE(eu, nullptr);
  EXPECT_EQ(eu->host, "localhost");
  EXPECT_EQ(eu->port, 27015);
  EXPECT_EQ(r.settings->Find("asia")->host, "10.0.0.7");
  EXPECT_EQ(r.settings->Find("sa"), nullptr);
}

TEST(CloudSettings, MalformedFilesNameTheFileAndTheFault) {
  struct Case {
    const char* json;
    const char* fault;
  };
  // The faults go from the whole text inwards: the JSON, the "regions" object, then a single
  // entry. Ports run from 1 to 65535, so 0 and 65536 sit just outside. "12ab" starts with digits,
  // so a number parser that stops at the first letter must still refuse it.
  const Case cases[] = {
      {"", "not valid JSON"},
      {"{\"regions\": {", "not valid JSON"},
      {"[1, 2]", "expected a JSON object"},
      {"{}", "no \"regions\""},
      {R"({"region": {"eu": "127.0.0.1:1"}})", "no \"regions\""},
      {R"({"regions": ["127.0.0.1:1"]})", "\"regions\" is not an object"},
      {R"({"regions": {}})", "\"regions\" is empty"},
      {R"({"regions": {"eu": 27015}})", "region \"eu\": expected a \"host:port\" string"},
      {R"({"regions": {"eu": "127.0.0.1"}})", "expected host:port"},
      {R"({"regions": {"eu": ":27015"}})", "bad host"},
      {R"({"regions": {"eu": "bad host:27015"}})", "bad host"},
      {R"({"regions": {"eu": "127.0.0.1:"}})", "bad port"},
      {R"({"regions": {"eu": "127.0.0.1:0"}})", "bad port"},
      {R"({"regions": {"eu": "127.0.0.1:65536"}})", "bad port"},
      {R"({"regions": {"eu": "127.0.0.1:12ab"}})", "bad port"},
      {R"({"regions": {"eu": "127.0.0.1:-1"}})", "bad port"},
      // The relay link speaks IPv4 only: refused at load, not when the link fails.
      {R"({"regions": {"eu": "[::1]:27015"}})", "IPv6 addresses are not supported"},
      {R"({"regions": {"eu": "::1:27015"}})", "bad host"},
      {R"({"regions": {"": "127.0.0.1:1"}})", "bad region code"},
      {R"({"regions": {"e u": "127.0.0.1:1"}})", "bad region code"},
      {R"({"regions": {"eu": "127.0.0.1:1", "eu": "127.0.0.1:2"}})", "appears twice"},
  };
  for (const Case& c : cases) {
    auto r = ParseCloudSettings(c.json, "/etc/party/cloud.json");
    EXPECT_FALSE(r.Ok()) << c.json;
    EXPECT_NE(r.error.find("/etc/party/cloud.json"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.fault), std::string::npos) << c.json << " -> " << r.error;
  }
}

// Values from the file (and its name) are shown cleaned and cut: a newline cannot forge a line of
// its own and a huge value does not become a huge line.
TEST(CloudSettings, ErrorTextsShowOutsideValuesCleanedAndCut) {
  std::string huge(900 * 1024, 'x');
  // The file name is outside input as much as the JSON is: the third text fails for its missing
  // port, with the newline and the long run in the name.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"regions": {"eu": "127.0.0.1:1
session: joined ABCDE"}})",
       "cloud.json"},
      {R"({"regions": {"eu": ")" + huge + R"(:1"}})", "cloud.json"},
      {R"({"regions": {"eu": "127.0.0.1"}})", "cloud\n" + huge + ".json"},
  };
  for (auto& [json, file] : cases) {
    auto r = ParseCloudSettings(json, file);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    // The limit is on the whole message, file name and fault included, against an input of over
    // 900,000 characters.
    EXPECT_LT(r.error.size(), 600u);
  }
  // A cut value ends in dots inside its closing quote, so the reader can see that it was
  // shortened.
  auto r = ParseCloudSettings(cases[1].first, "cloud.json");
  EXPECT_NE(r.error.find("xxx...\""), std::string::npos) << r.error;
}

TEST(CloudSettings, LoadsFromDiskAndReportsMissingFile) {
  auto dir =
      std::filesystem::temp_directory_path() /
      ("cloud_settings_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  auto file = dir / "cloud.json";
  {
    // The block ends the stream's life, which flushes and closes the file before it is loaded
    // below.
    std::ofstream out(file);
    out << R"({"regions": {"eu": "127.0.0.1:27015"}})";
  }
  auto ok = LoadCloudSettings(file);
  ASSERT_TRUE(ok.Ok()) << ok.error;
  EXPECT_EQ(ok.settings->regions.at(0).port, 27015);

  auto missing = LoadCloudSettings(dir / "nope.json");
  EXPECT_FALSE(missing.Ok());
  EXPECT_NE(missing.error.find("nope.json"), std::string::npos);
  EXPECT_NE(missing.error.find("cannot open"), std::string::npos);

  // On Linux a folder can be opened as a stream and fails only when read, so it needs a message of
  // its own.
  auto folder = LoadCloudSettings(dir);
  EXPECT_FALSE(folder.Ok());
  EXPECT_NE(folder.error.find("folder"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace net
