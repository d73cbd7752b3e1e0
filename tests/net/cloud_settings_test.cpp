#include "net/cloud_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace net {
namespace {

TEST(CloudSettings, ParsesRegionsInFileOrder) {
  auto r = ParseCloudSettings(
      R"({"regions": {"us": "127.0.0.1:27016", "eu": "localhost:27015", "v6": "[::1]:9"}})",
      "cloud.json");
  ASSERT_TRUE(r.Ok()) << r.error;
  ASSERT_EQ(r.settings->regions.size(), 3u);
  EXPECT_EQ(r.settings->regions[0].region, "us");
  EXPECT_EQ(r.settings->regions[0].host, "127.0.0.1");
  EXPECT_EQ(r.settings->regions[0].port, 27016);
  const RegionEndpoint* eu = r.settings->Find("eu");
  ASSERT_NE(eu, nullptr);
  EXPECT_EQ(eu->host, "localhost");
  EXPECT_EQ(eu->port, 27015);
  EXPECT_EQ(r.settings->Find("v6")->host, "::1");
  EXPECT_EQ(r.settings->Find("asia"), nullptr);
}

TEST(CloudSettings, MalformedFilesNameTheFileAndTheFault) {
  struct Case {
    const char* json;
    const char* fault;
  };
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
      {R"({"regions": {"eu": "[::1]27015"}})", "missing port"},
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

TEST(CloudSettings, LoadsFromDiskAndReportsMissingFile) {
  auto dir =
      std::filesystem::temp_directory_path() /
      ("cloud_settings_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  auto file = dir / "cloud.json";
  {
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

  auto folder = LoadCloudSettings(dir);
  EXPECT_FALSE(folder.Ok());
  EXPECT_NE(folder.error.find("folder"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace net
