// The analytics wrappers: event parts, log forwarding with its guards, the played-time
// progression events of one and two peers on the loopback cloud, and the once-per-install
// content view.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform.h"
#include "engine/platform_event_file.h"
#include "engine/text.h"
#include "services/analytics_events_manager.h"
#include "services/analytics_sdk_manager.h"
#include "services/log_forwarding.h"
#include "services/social_events_manager.h"
#include "tests/support/room_fixture.h"
#include "tests/support/scratch_dir.h"

namespace game::SDK {
namespace {

using engine::ErrorSeverity;
using engine::LogLevel;

// Checks what the game reports to analytics and when. Text rules and the forwarding limits are
// tested on their own, with times passed in as numbers. The later tests attach the managers to a
// running app or to peers in a room, cause log lines or game phases, and read back the events the
// platform recorded. Progression events depend on the phase, the selected game and the number of
// players, so those tests set up the room and the selection before they change phase and let time
// pass.
TEST(AnalyticsEventPart, KeepsLettersDigitsSpacesAndSevenMarksUpTo64Characters) {
  struct Case {
    std::string in, out;
  };
  const std::string hundred(100, 'a');
  // Unwanted characters are removed before the cut to 64, so 70 hash signs followed by "ok" still
  // give "ok". Invalid bytes are dropped rather than replaced, tabs and line breaks are kept, and
  // a text with nothing left becomes UnknownGame.
  const Case cases[] = {
      {"Draw It", "Draw It"},
      {"Çöp Adam évasion", "Çöp Adam évasion"},
      {"Trap-Platformer (v2)!?._", "Trap-Platformer (v2)!?._"},
      {"Bomb#Maze@3", "BombMaze3"},
      {"######", "UnknownGame"},
      {"", "UnknownGame"},
      {"Παιχνίδι 日本 ١٢", "Παιχνίδι 日本 ١٢"},
      {hundred, std::string(64, 'a')},
      {"##" + hundred + "é", std::string(64, 'a')},
      {std::string(70, '#') + "ok", "ok"},
      {"bad\xff\xfe"
       "bytes",
       "badbytes"},
      {"tab\tand\nline", "tab\tand\nline"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnalyticsEventsManager::ToAnalyticsEventPart(c.in), c.out);
  EXPECT_TRUE(AnalyticsEventsManager::IsAnalyticsEventPartChar(U'ß'));
  EXPECT_FALSE(AnalyticsEventsManager::IsAnalyticsEventPartChar(U','));
  EXPECT_FALSE(AnalyticsEventsManager::IsAnalyticsEventPartChar(U'🎮'));
}

TEST(LogForwardingRules, PlainLinesStayLocalOthersAreCutOnACharacterAndLoseNicknames) {
  LogForwarding f;
  EXPECT_FALSE(f.Accept(LogLevel::Info, "a plain line", 0, {}));
  auto warning = f.Accept(LogLevel::Warning, "careful", 0, {});
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->severity, ErrorSeverity::Warning);
  // The last argument is put in front of the text without a separator. The empty nickname in the
  // list must match nothing, or the marker would appear all over the line.
  auto error = f.Accept(LogLevel::Error, "Player Ada left: Ada", 0, {"Ada", "x", ""}, "3");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->severity, ErrorSeverity::Error);
  EXPECT_EQ(error->text, "3Player <nickname> left: <nickname>");

  // 300 two-byte letters: 256 of them, never half of one.
  std::string accented;
  for (int i = 0; i < 300; ++i) accented += "é";
  auto cut = f.Accept(LogLevel::Error, accented, 0, {});
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->text.size(), 512u);
  EXPECT_TRUE(engine::text::IsValidUtf8(cut->text));
  // The input ends in the middle of a three-byte character, and the two leftover bytes become a
  // single replacement character.
  EXPECT_EQ(LogForwarding::CutToCharacters("ab\xe2\x82", 5), "ab\xef\xbf\xbd");
}

TEST(LogForwardingRules, TwentyEventsAMinuteThenOneDroppedReport) {
  LogForwarding f;
  int sent = 0;
  // The times run from 10 to 34, all within one minute, so the first 20 warnings pass and the last
  // 5 are counted as dropped.
  for (int i = 0; i < 25; ++i)
    if (f.Accept(LogLevel::Warning, "w", 10 + i, {})) ++sent;
  EXPECT_EQ(sent, 20);
  EXPECT_EQ(f.DroppedInWindow(), 5);
  EXPECT_FALSE(f.TakeDroppedReport(69)) << "the minute is not over";
  // The minute runs from the first event at 10, not from zero, so it ends at 70. Taking the report
  // clears it, which is why asking again at 71 gives nothing.
  auto report = f.TakeDroppedReport(70);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->text, "dropped 5");
  EXPECT_FALSE(f.TakeDroppedReport(71)) << "reported once";
  EXPECT_TRUE(f.Accept(LogLevel::Warning, "a new minute", 71, {}));
}

class AnalyticsSdkTest : public ::testing::Test {
 protected:
  AnalyticsSdkTest() {
    // Components are created with this app in scope, and the single step afterwards lets them
    // start before a test logs anything.
    engine::App::Scope scope(app);
    app.CreateObject("GameManager").AddComponent<GameManager>();
    sdk = &app.CreateObject("AnalyticsSdkManager").AddComponent<AnalyticsSdkManager>();
    app.Step(1.0 / 60);
  }
  const std::vector<engine::Analytics::ErrorEvent>& Errors() {
    return app.GetPlatform().Analytics().ErrorEvents();
  }
  engine::App app;
  // Owned by the app's scene, so it is valid only as long as the app and is not deleted here.
  AnalyticsSdkManager* sdk;
};

TEST_F(AnalyticsSdkTest, StartsTheSdkAndForwardsWarningsAndErrorsOnly) {
  engine::Analytics& analytics = app.GetPlatform().Analytics();
  EXPECT_TRUE(analytics.IsInitialized());
  EXPECT_TRUE(analytics.ImpressionRevenueSubscribed());
  app.GetLog().Info("[Menu] opened");
  app.GetLog().Warning("[Menu] slow");
  app.GetLog().Error("[Menu] broken");
  // Three lines were logged but the Info line stays local, so exactly two events are expected, in
  // the order they were logged.
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0].severity, ErrorSeverity::Warning);
  EXPECT_EQ(Errors()[0].text, "[Menu] slow");
  EXPECT_EQ(Errors()[1].severity, ErrorSeverity::Error);
  EXPECT_EQ(Errors()[1].text, "[Menu] broken") << "no game index outside the Game phase";

  sdk->SetPlayedWithFriendsDimensionEvent(false);
  EXPECT_EQ(analytics.CustomDimension01(), "NotPlayedWithFriends");
  // The dimension holds one value at a time, so this call replaces the previous one instead of
  // adding to it.
  sdk->SetPlayedWithFriendsDimensionEvent(true);
  EXPECT_EQ(analytics.CustomDimension01(), "PlayedWithFriends");
}

TEST_F(AnalyticsSdkTest, WhatIsLoggedWhileALineIsForwardedStaysLocal) {
  // An events file that cannot be written: its one warning comes from inside the forwarding.
  auto dir = testsupport::ScratchDir("analytics-blocked");
  // Creates a directory at the path where the events file should be, so opening it for writing
  // fails.
  std::filesystem::create_directories(dir / "analytics.jsonl");
  app.GetPlatform().SetEventFile(std::make_shared<engine::EventFile>(dir / "analytics.jsonl"));
  app.GetLog().Error("[Game] first");
  app.GetLog().Error("[Game] second");
  // The warning about the file is raised while the first error is being forwarded. If it were
  // forwarded too, it would cause another write and another warning, and the event count below
  // would exceed two.
  EXPECT_EQ(app.GetLog().Count("[EventFile]"), 1u);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0].text, "[Game] first");
  EXPECT_EQ(Errors()[1].text, "[Game] second");
  std::filesystem::remove_all(dir);
}

TEST_F(AnalyticsSdkTest, AFloodIsCappedAndReportedOnceTheMinuteEnds) {
  for (int i = 0; i < 30; ++i) app.GetLog().Warning("[Net] retry " + std::to_string(i));
  EXPECT_EQ(Errors().size(), 20u);
  // Of the 30 warnings 20 passed and 10 were dropped. Stepping past the minute makes the manager
  // send the report by itself, as event 21.
  app.StepFor(61);
  ASSERT_EQ(Errors().size(), 21u);
  EXPECT_EQ(Errors().back().text, "dropped 10");
  sdk->SetEnabled(false);
  // Comes after the window has ended, so the cap cannot be what holds this line back; being
  // disabled is.
  app.GetLog().Error("[Menu] while disabled");
  EXPECT_EQ(Errors().size(), 21u);
}

// Two peers on the loopback cloud with the analytics managers.
class PlayedTimeTest : public roomtest::RoomFixture {
 protected:
  // The managers are added before the peer hosts or joins, so they are present when the room and
  // its events begin.
  roomtest::RoomPeer& Peer(const std::string& name, const std::string& nick) {
    roomtest::RoomPeer& p = AddPeer(name, nick);
    p.In([&] {
      p.app->CreateObject("AnalyticsSdkManager").AddComponent<AnalyticsSdkManager>();
      p.app->CreateObject("AnalyticsEventsManager").AddComponent<AnalyticsEventsManager>();
      p.app->CreateObject("SocialEventsManager").AddComponent<SocialEventsManager>();
    });
    return p;
  }
  // Counts Start events whose two parts both match, so events for another game or timer do not
  // disturb the totals.
  static size_t Progressions(roomtest::RoomPeer& p, const std::string& first,
                             const std::string& second) {
    size_t n = 0;
    for (auto& e : p.app->GetPlatform().Analytics().ProgressionEvents())
      if (e.status == engine::ProgressionStatus::Start && e.progression01 == first &&
          e.progression02 == second)
        ++n;
    return n;
  }
  void SelectGame(int index) {
    // Writes the lobby value on the host, since the selection is shared from there, and then steps
    // frames so clients have it before the phase changes.
    HostPeer().In([&] { HostPeer().Lobby()->currentSelectedGameIndex = index; });
    Frames(3);
  }
  // A host alone in its room, playing catalogue entry `game`.
  roomtest::RoomPeer& SoloHostPlaying(int game) {
    roomtest::RoomPeer& host = Peer("host", "Ada");
    Host(host);
    EnterLobby();
    // The game is selected while still in the lobby, so the first event sent in the Game phase
    // already carries the right name.
    SelectGame(game);
    host.ChangePhase(GamePhase::Game);
    return host;
  }
};

TEST_F(PlayedTimeTest, ASoloGameSendsPlayedEventsEveryTenSecondsButNoMultiplayerOnes) {
  roomtest::RoomPeer& host = SoloHostPlaying(1);
  // Stops just short of the first ten seconds. One more second makes 10.5 and gives one event, and
  // 20 more make 30.5 and give the events at 20 and 30.
  Seconds(9.5);
  EXPECT_EQ(Progressions(host, "10SecPlayed", "Bomb Maze"), 0u);
  Seconds(1);
  EXPECT_EQ(Progressions(host, "10SecPlayed", "Bomb Maze"), 1u);
  Seconds(20);
  EXPECT_EQ(Progressions(host, "10SecPlayed", "Bomb Maze"), 3u);
  EXPECT_EQ(Progressions(host, "10SecPlayedMultiplayer", "Bomb Maze"), 0u);
  host.ChangePhase(GamePhase::End);
  Seconds(15);
  EXPECT_EQ(Progressions(host, "10SecPlayed", "Bomb Maze"), 3u) << "nothing is sent in End";
}

TEST_F(PlayedTimeTest, TwoPlayersAlsoSendMultiplayerEventsWhoseTimerOutlivesTheLobby) {
  roomtest::RoomPeer& host = Peer("host", "Ada");
  roomtest::RoomPeer& client = Peer("client", "Bob");
  Host(host);
  Join(client);
  EnterLobby();
  SelectGame(0);
  // Each peer keeps its own phase, so both must be moved for both to count time.
  for (auto* p : {&host, &client}) p->ChangePhase(GamePhase::Game);
  // One event is due at 10 seconds, which leaves 5.5 seconds on each timer for the second half of
  // the test.
  Seconds(15.5);
  for (auto* p : {&host, &client}) {
    EXPECT_EQ(Progressions(*p, "10SecPlayed", "Draw It"), 1u) << p->app->Options().name;
    EXPECT_EQ(Progressions(*p, "10SecPlayedMultiplayer", "Draw It"), 1u);
  }
  EXPECT_EQ(host.Logged("Logged 10SecPlayedMultiplayer for gameType: Draw It"), 1u);

  // Back in the lobby the played timer starts again, the multiplayer one keeps its 5.5 s.
  for (auto* p : {&host, &client}) p->ChangePhase(GamePhase::Lobby);
  Seconds(3);
  for (auto* p : {&host, &client}) p->ChangePhase(GamePhase::Game);
  // The multiplayer timer goes from 5.5 to 11.5 and sends its second event. The played timer
  // restarted from zero and reaches only 6, so its count stays at 1.
  Seconds(6);
  EXPECT_EQ(Progressions(host, "10SecPlayedMultiplayer", "Draw It"), 2u)
      << "the multiplayer timer is not reset by the lobby";
  EXPECT_EQ(Progressions(host, "10SecPlayed", "Draw It"), 1u) << "the played timer is";
}

TEST_F(PlayedTimeTest, AnErrorInAGameCarriesTheSelectedGameIndex) {
  roomtest::RoomPeer& host = SoloHostPlaying(3);
  // Logged in the host's scope, so it goes through that peer's own log. The game index 3 is put in
  // front and the host's nickname Ada is masked.
  host.In([] { engine::LogError("[Quiz] no questions for Ada"); });
  const auto& errors = host.app->GetPlatform().Analytics().ErrorEvents();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().severity, ErrorSeverity::Error);
  EXPECT_EQ(errors.back().text, "3[Quiz] no questions for <nickname>");
}

TEST_F(PlayedTimeTest, TheContentViewIsSentOncePerInstall) {
  roomtest::RoomPeer& host = Peer("host", "Ada");
  Host(host);
  // Each of the three calls may reach the social manager, but the stored flag lets only the first
  // one send an event.
  for (int i = 0; i < 3; ++i) {
    host.In([&] { host.Local()->RPC_SendMultiplayerPlayedWithFriendsEvent(); });
    Frames(2);
  }
  engine::SocialEvents& social = host.app->GetPlatform().SocialEvents();
  EXPECT_EQ(social.AppEvents().size(), 1u);
  EXPECT_EQ(social.AppEvents()[0].name, SocialEventsManager::ContentViewEvent);
  EXPECT_EQ(host.app->GetPlatform().Analytics().CustomDimension01(), "PlayedWithFriends");
  EXPECT_EQ(host.app->Prefs().GetInt(SocialEventsManager::KeyTutorialCompletedSent), 1);
}

TEST(SocialEventsStartUp, ActivatesTheAppAndLogsAFailedStart) {
  // No frame is stepped in this test, so starting the SDK must already happen when the component
  // is added. That is also why the outcome is chosen before the component exists.
  for (bool succeeds : {true, false}) {
    engine::App app;
    engine::App::Scope scope(app);
    app.GetPlatform().SocialEvents().SetInitSucceeds(succeeds);
    app.CreateObject("SocialEventsManager").AddComponent<SocialEventsManager>();
    EXPECT_EQ(app.GetPlatform().SocialEvents().WasCalled("ActivateApp"), succeeds);
    EXPECT_EQ(app.GetLog().Contains("The social SDK failed to initialise"), !succeeds);
  }
}

TEST(SocialEventsAcrossLaunches, TheSentFlagIsKeptInTheDataFolder) {
  auto dir = testsupport::ScratchDir("social");
  // The first app is destroyed at the end of its turn, and the second one opens the same data
  // folder as a new launch would.
  for (int launch = 0; launch < 2; ++launch) {
    engine::AppOptions options;
    options.dataDir = dir;
    engine::App app(options);
    engine::App::Scope scope(app);
    auto& social = app.CreateObject("SocialEventsManager").AddComponent<SocialEventsManager>();
    social.LogMultiplayerContentViewed();
    // Each app has its own event list, so zero in the second launch means that nothing was sent
    // again, not that an old event was filtered out.
    EXPECT_EQ(app.GetPlatform().SocialEvents().AppEvents().size(), launch == 0 ? 1u : 0u);
  }
  // Runs after both apps are gone, so none of them can still be using the folder.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace game::SDK
