/*
 * Checks the relay's command-line parser by feeding it argument lists and reading the result,
 * which holds parsed settings next to an error text. An empty error means the line was accepted.
 * One test takes a full line, a line with just the regions, and the help and version switches. The
 * other runs a table of bad lines and looks for a telling piece of each error. No socket or server
 * is involved.
 */
#include <gtest/gtest.h>

#include "relay/enet_server_options.h"

namespace relay {
namespace {

TEST(PartyRelayArgs, ReadsEveryOption) {
  // clang-format off
  auto r = ParsePartyRelayArgs({
      "--bind", "127.0.0.1", "--regions", "eu=27015,us=27016", "--auth-secret-file", "/run/secret",
      "--status-interval", "0.5", "--max-peers", "64", "--peer-timeout-ms", "2000",
      "--max-peers-per-address", "0", "--lookup-burst", "50", "--lookups-per-minute", "12",
      "--idle-timeout", "1.5", "--hello-timeout", "4", "--lobby-list-bytes", "4096",
      "--max-rooms-per-address", "3", "--address-lookup-burst", "70",
      "--address-lookups-per-minute", "20", "--refusals-per-second", "5"});
  // clang-format on
  ASSERT_EQ(r.error, "");
  const PartyRelayArgs& a = r.args;
  EXPECT_FALSE(a.showHelp);
  EXPECT_EQ(a.bindHost, "127.0.0.1");
  ASSERT_EQ(a.regions.size(), 2u);
  EXPECT_EQ(a.regions[0].region, "eu");
  EXPECT_EQ(a.regions[0].port, 27015);
  EXPECT_EQ(a.regions[1].region, "us");
  EXPECT_EQ(a.regions[1].port, 27016);
  EXPECT_EQ(a.authSecretFile, "/run/secret");
  EXPECT_DOUBLE_EQ(a.statusIntervalSeconds, 0.5);
  EXPECT_EQ(a.maxPeersPerPort, 64u);
  EXPECT_EQ(a.peerTimeoutMs, 2000u);
  // Limits reach the relay through ApplyLimits, so they are checked on a fresh RelayOptions
  // instead of on the parsed fields. That covers both steps, parsing and copying. A zero for peers
  // per address has to come through as 0.
  RelayOptions limits;
  a.ApplyLimits(limits);
  EXPECT_EQ(limits.maxPeersPerAddress, 0u);
  EXPECT_DOUBLE_EQ(limits.lookupBurst, 50);
  EXPECT_DOUBLE_EQ(limits.lookupsPerMinute, 12);
  EXPECT_DOUBLE_EQ(limits.idleTimeoutSeconds, 1.5);
  EXPECT_DOUBLE_EQ(limits.helloTimeoutSeconds, 4);
  EXPECT_EQ(limits.lobbyListBytes, 4096u);
  EXPECT_EQ(limits.maxRoomsPerAddress, 3u);
  EXPECT_DOUBLE_EQ(limits.addressLookupBurst, 70);
  EXPECT_DOUBLE_EQ(limits.addressLookupsPerMinute, 20);
  EXPECT_DOUBLE_EQ(limits.refusalsPerSecond, 5);

  // Port 0 may be given for two regions at once, while the table below refuses port 1 used twice.
  // The duplicate check therefore has to leave zero out.
  auto defaults = ParsePartyRelayArgs({"--regions", "eu=0,us=0"});
  ASSERT_EQ(defaults.error, "");
  EXPECT_EQ(defaults.args.bindHost, "127.0.0.1");
  EXPECT_DOUBLE_EQ(defaults.args.statusIntervalSeconds, 60);
  EXPECT_EQ(defaults.args.authSecretFile, "");
  EXPECT_EQ(defaults.args.maxPeersPerAddress, 64u);  // room for a party behind one address
  EXPECT_EQ(defaults.args.maxRoomsPerAddress, 8u);
  EXPECT_DOUBLE_EQ(defaults.args.lookupBurst, 10);
  EXPECT_DOUBLE_EQ(defaults.args.idleTimeoutSeconds, 30);

  // Help and version have to pass with no regions given, although an empty line is refused with
  // "--regions is required". The required check must not run before these switches are honoured.
  auto help = ParsePartyRelayArgs({"--help"});
  EXPECT_EQ(help.error, "");
  EXPECT_TRUE(help.args.showHelp);
  EXPECT_NE(PartyRelayHelpText().find("--auth-secret-file"), std::string::npos);
  auto version = ParsePartyRelayArgs({"--version"});
  EXPECT_EQ(version.error, "");
  EXPECT_TRUE(version.args.showVersion);
  EXPECT_NE(PartyRelayHelpText().find("a party's apps"), std::string::npos);
}

TEST(PartyRelayArgs, RefusesBadLinesWithAClearText) {
  // The error field is a fragment that must occur somewhere in the real message, so wording around
  // it can change without breaking the case.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Most rows keep a valid "eu=1" so that the option after it is the sole cause of the error. In
  // the echo rows, "eu\nsession: x=1" splits at the equals sign, and the region is shown as
  // "eusession: x" with the newline gone. "27\n015" is echoed as 27015 but still refused, so
  // cleaning applies to the message and not to the value parsed. Eighty ones are cut to 64
  // followed by three dots.
  const Case cases[] = {
      {{}, "--regions is required"},
      {{"--regions"}, "--regions needs a value"},
      {{"--regions", ""}, "region=port pairs"},
      {{"--regions", "eu"}, "expected region=port"},
      {{"--regions", "eu=27015,"}, "expected region=port"},
      {{"--regions", "=27015"}, "bad region code"},
      {{"--regions", "e u=27015"}, "bad region code"},
      {{"--regions", "eu=65536"}, "bad port for eu"},
      {{"--regions", "eu=x"}, "bad port for eu"},
      {{"--regions", "eu=1,eu=2"}, "region eu appears twice"},
      {{"--regions", "eu=1,us=1"}, "port 1 appears twice"},
      {{"--regions", "eu=1", "--bind", ""}, "--bind needs an address"},
      {{"--regions", "eu=1", "--status-interval", "0"}, "positive number"},
      {{"--regions", "eu=1", "--status-interval", "nan"}, "positive number"},
      {{"--regions", "eu=1", "--max-peers", "0"}, "--max-peers"},
      {{"--regions", "eu=1", "--max-peers", "5000"}, "--max-peers"},
      {{"--regions", "eu=1", "--peer-timeout-ms", "5"}, "at least 100"},
      {{"--regions", "eu=1", "--auth-secret-file"}, "needs a value"},
      {{"--regions", "eu=1", "--verbose"}, "unknown option \"--verbose\""},
      {{"--regions", "eu=1", "--max-peers-per-address", "-1"}, "--max-peers-per-address"},
      {{"--regions", "eu=1", "--lookup-burst", "0"}, "--lookup-burst needs"},
      {{"--regions", "eu=1", "--lookups-per-minute", "inf"}, "--lookups-per-minute needs"},
      {{"--regions", "eu=1", "--idle-timeout", "0"}, "--idle-timeout needs"},
      {{"--regions", "eu=1", "--hello-timeout", "-1"}, "--hello-timeout needs"},
      {{"--regions", "eu=1", "--lobby-list-bytes", "10"}, "--lobby-list-bytes needs"},
      {{"--regions", "eu=1", "--max-rooms-per-address", "x"}, "--max-rooms-per-address needs"},
      {{"--regions", "eu=1", "--refusals-per-second", "-2"}, "--refusals-per-second needs"},
      // Echoed values come cleaned and cut, so a line cannot be forged or made huge.
      {{"--regions", "eu\nsession: x=1"}, "bad region code \"eusession: x\""},
      {{"--regions", "eu=27\n015"}, "bad port for eu (expected 0..65535), got \"27015\""},
      {{"--regions", "eu=1", "--max-peers", "lots\x07"}, ", not \"lots\""},
      {{"--regions", "eu=1", "--idle-timeout", std::string(80, '1')},
       ", not \"" + std::string(64, '1') + "...\""},
  };
  for (const Case& c : cases) {
    auto r = ParsePartyRelayArgs(c.args);
    // A line that parses without error has an empty text, in which no fragment is found, so
    // wrongly accepted input fails here too.
    EXPECT_NE(r.error.find(c.error), std::string::npos)
        << testing::PrintToString(c.args) << " -> \"" << r.error << "\"";
  }
}

}  // namespace
}  // namespace relay
