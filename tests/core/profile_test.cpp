/*
 * Checks the stored player profile: nickname and avatar in UserData, the JSON progress record
 * behind SaveLoad, and the gold operations of CurrencyManager. All of them work on the preferences
 * of the App whose scope is active, so most tests open an App and a scope first. Tests about
 * restarts give two Apps in turn the same data folder. Many checks read the preference text
 * directly, since that shows when a save took place and not just what is in memory.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/app/currency_manager.h"
#include "core/app/player_progress.h"
#include "core/app/save_load.h"
#include "core/app/user_data.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/preferences.h"

namespace {

using game::CurrencyManager;
using game::PlayerProgress;
using game::SaveLoad;
using game::UserData;

// A fresh data folder per test, removed afterwards.
struct TempDir {
  std::filesystem::path path;
  // The process id keeps parallel test runs apart and the counter keeps folders within one run
  // apart. Anything left under the same name by an earlier process is deleted before use.
  TempDir() {
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("partygame_core_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path);
  }
  // Declare the TempDir before the App that uses it, so that the App is destroyed first and the
  // folder is removed after it.
  ~TempDir() { std::filesystem::remove_all(path); }
};

// Two Apps built one after the other with these options see the same stored preferences, which is
// how a restart is played out.
engine::AppOptions OnDisk(const TempDir& dir) {
  engine::AppOptions o;
  o.dataDir = dir.path;
  return o;
}

TEST(UserDataTest, NicknameRules) {
  struct Case {
    const char* name;
    const char* error;  // null: valid
  };
  // The cases also fix the order of the checks: a single space is reported as an edge space and
  // not as too short. Length is counted in UTF-16 units, from 2 to 8. The no-break space literal
  // is split in two because a hex escape would otherwise take the "a" of "amy" as another digit.
  const Case cases[] = {
      {"", "Nickname cannot be empty."},
      {" amy", "Nickname cannot start or end with spaces."},
      {"amy ", "Nickname cannot start or end with spaces."},
      {" ", "Nickname cannot start or end with spaces."},
      {"\xC2\xA0"
       "amy",
       "Nickname cannot start or end with spaces."},  // no-break space
      {"amy\t", "Nickname cannot start or end with spaces."},
      {"a", "Nickname must be at least 2 characters."},
      {"abcdefghi", "Nickname must be at most 8 characters."},
      {"ab_d", "Invalid character '_'."},
      {"\xC3\xA9t\xC3\xA9", "Invalid character '\xC3\xA9'."},           // é is outside A-Z
      {"ab\xF0\x9F\x98\x80", "Invalid character '\xF0\x9F\x98\x80'."},  // 4 UTF-16 units
      {"ab\xFF", "Invalid character '\xEF\xBF\xBD'."},                  // a stray byte
      {"ab 1", nullptr},
      {"Zz", nullptr},
      {"abcdefgh", nullptr},
      {"a  b", nullptr},
  };
  engine::App app;
  engine::App::Scope scope(app);
  for (const Case& c : cases) {
    // Starts with text in it, so a valid name must clear the message and not merely leave it
    // alone.
    std::string error = "stale";
    bool valid = UserData::IsValidNickname(c.name, error);
    EXPECT_EQ(valid, c.error == nullptr) << c.name;
    EXPECT_EQ(error, c.error ? c.error : "") << c.name;
  }
}

TEST(UserDataTest, TrySetNicknameStoresOnlyValidNames) {
  engine::App app;
  engine::App::Scope scope(app);
  int changes = 0;
  UserData::OnUserDataChanged().Add([&] {
    ++changes;
    EXPECT_EQ(UserData::Nickname(), "amy");  // stored before the event
  });
  EXPECT_FALSE(UserData::HasNickname());
  EXPECT_EQ(UserData::Nickname(), "");
  std::string error;
  // A refused name leaves no trace: the key is not created and no event is raised.
  EXPECT_FALSE(UserData::TrySetNickname("a_", error));
  EXPECT_EQ(error, "Invalid character '_'.");
  EXPECT_FALSE(app.Prefs().HasKey("Nickname"));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(UserData::TrySetNickname("amy", error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(UserData::HasNickname());
}

TEST(UserDataTest, AvatarIndexClampsNegativesAndRaisesOnce) {
  engine::App app;
  engine::App::Scope scope(app);
  int changes = 0;
  UserData::OnUserDataChanged().Add([&] { ++changes; });
  EXPECT_EQ(UserData::PlayerAvatarIndex(), 0);
  struct Case {
    int set, stored;
  };
  // Negative values become 0, but there is no upper limit here, as 12 is stored unchanged. Every
  // call raises the event once, including the clamped one.
  for (Case c : {Case{5, 5}, Case{-3, 0}, Case{12, 12}, Case{0, 0}}) {
    UserData::PlayerAvatarIndex(c.set);
    EXPECT_EQ(UserData::PlayerAvatarIndex(), c.stored);
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(app.Prefs().GetInt("AvatarIndex", -1), c.stored);
  }
  EXPECT_EQ(changes, 4);
}

TEST(UserDataTest, ProfileSurvivesARestartAndAppsAreApart) {
  TempDir dir;
  {
    engine::App app(OnDisk(dir));
    engine::App::Scope scope(app);
    std::string error;
    ASSERT_TRUE(UserData::TrySetNickname("bob", error));
    UserData::PlayerAvatarIndex(6);
    // The inner scope makes the second App the active one, so the same static call now reads an
    // empty store. Both Apps end with the block, before the folder is opened again.
    engine::App other;  // another peer: its own store
    engine::App::Scope otherScope(other);
    EXPECT_EQ(UserData::Nickname(), "");
  }
  engine::App again(OnDisk(dir));
  engine::App::Scope scope(again);
  EXPECT_EQ(UserData::Nickname(), "bob");
  EXPECT_EQ(UserData::PlayerAvatarIndex(), 6);
}

TEST(PlayerProgressTest, JsonRoundTripAndTolerantReading) {
  PlayerProgress p{4, 250};
  EXPECT_EQ(p.ToJson(), R"({"curentLevel":4,"gold":250})");
  struct Case {
    const char* text;
    bool ok;
    int level, gold;
  };
  // On success a field that is absent becomes 0 and unknown fields are ignored. On failure the
  // output keeps its old 9 and 9. A number must be whole and fit an int: 5.0 is read as 5, while
  // 5.5 and 99999999999, which is above 2147483647, are refused.
  const Case cases[] = {
      {R"({"curentLevel":4,"gold":250})", true, 4, 250},
      {R"({"gold":5})", true, 0, 5},
      {R"({"gold":5,"gems":3,"name":"x"})", true, 0, 5},
      {R"({})", true, 0, 0},
      {R"({"gold":5.0})", true, 0, 5},
      {R"(  {"curentLevel" : -2 , "gold" : 1 } )", true, -2, 1},
      {"", false, 9, 9},
      {"not json", false, 9, 9},
      {R"({"gold":5)", false, 9, 9},
      {"[1,2]", false, 9, 9},
      {"42", false, 9, 9},
      {R"({"gold":"5"})", false, 9, 9},
      {R"({"gold":5.5})", false, 9, 9},
      {R"({"gold":99999999999})", false, 9, 9},
      {R"({"gold":null})", false, 9, 9},
  };
  for (const Case& c : cases) {
    // Nonzero start values separate a field that was reset to 0 from one that was not touched.
    PlayerProgress out{9, 9};
    std::string error;
    EXPECT_EQ(PlayerProgress::FromJson(c.text, out, &error), c.ok) << c.text;
    EXPECT_EQ(out.curentLevel, c.level) << c.text;
    EXPECT_EQ(out.gold, c.gold) << c.text;
    EXPECT_EQ(error.empty(), c.ok) << c.text;
  }
}

TEST(SaveLoadTest, FirstLaunchWritesTheRecordAndTheNextReadsIt) {
  TempDir dir;
  {
    engine::App app(OnDisk(dir));
    engine::App::Scope scope(app);
    auto& save = app.CreateObject("SaveLoad").AddComponent<SaveLoad>();
    EXPECT_EQ(SaveLoad::I(), &save);
    // Creating the component on an empty store writes the default record at once, without a call
    // to save.
    EXPECT_EQ(app.Prefs().GetString("PlayerSave", ""), R"({"curentLevel":0,"gold":0})");
    save.playerProgress = {3, 40};
    save.SaveToJson();
  }
  engine::App app(OnDisk(dir));
  engine::App::Scope scope(app);
  // The editor's initial record is replaced by the stored one.
  auto& save =
      app.CreateObject("SaveLoad").AddComponent<SaveLoad>("PlayerSave", PlayerProgress{1, 1});
  EXPECT_EQ(save.playerProgress.curentLevel, 3);
  EXPECT_EQ(save.playerProgress.gold, 40);
}

TEST(SaveLoadTest, InitialRecordAndKeyComeFromTheScene) {
  engine::App app;
  engine::App::Scope scope(app);
  // The arguments are the preference key and the record to start from. With nothing stored under
  // that key, the given record is what gets written.
  app.CreateObject("SaveLoad").AddComponent<SaveLoad>("OtherSave", PlayerProgress{2, 9});
  EXPECT_EQ(app.Prefs().GetString("OtherSave", ""), R"({"curentLevel":2,"gold":9})");
  EXPECT_FALSE(app.Prefs().HasKey("PlayerSave"));
}

TEST(SaveLoadTest, UnreadableRecordKeepsMemoryAndStoredTextUntilTheNextSave) {
  const char* bad[] = {"{broken", "[]", R"({"gold":"lots"})", "7"};
  for (const char* text : bad) {
    TempDir dir;
    {
      engine::App app(OnDisk(dir));
      engine::App::Scope scope(app);
      // No SaveLoad exists in this App, so the bad text reaches the store as it is.
      app.Prefs().SetString("PlayerSave", text);
      app.Prefs().Save();
    }
    engine::App app(OnDisk(dir));
    engine::App::Scope scope(app);
    auto& save =
        app.CreateObject("SaveLoad").AddComponent<SaveLoad>("PlayerSave", PlayerProgress{0, 7});
    EXPECT_EQ(save.playerProgress.gold, 7) << text;
    EXPECT_EQ(app.GetLog().Count("[SaveLoad]"), 1u) << text;
    save.LoadFromJson();  // warned once only
    EXPECT_EQ(app.GetLog().Count("[SaveLoad]"), 1u) << text;
    // Gives the component a frame to run in, to show that an ordinary update does not overwrite
    // the unreadable text.
    app.Step(0.016);
    EXPECT_EQ(app.Prefs().GetString("PlayerSave", ""), text);  // untouched so far
    // The gold kept in memory was 7, so one more makes the 8 in the new record.
    CurrencyManager::GainGold(1);  // a deliberate save writes the record
    EXPECT_EQ(app.Prefs().GetString("PlayerSave", ""), R"({"curentLevel":0,"gold":8})");
  }
}

TEST(SaveLoadTest, SecondCopyIsInert) {
  engine::App app;
  engine::App::Scope scope(app);
  auto& first = app.CreateObject("a").AddComponent<SaveLoad>();
  // Changes the stored text after the first copy has loaded. A second copy that loaded too would
  // show 5 gold instead of 0.
  app.Prefs().SetString("PlayerSave", R"({"curentLevel":5,"gold":5})");
  auto& second = app.CreateObject("b").AddComponent<SaveLoad>();
  EXPECT_EQ(SaveLoad::I(), &first);
  EXPECT_EQ(second.playerProgress.gold, 0);  // did not load
  EXPECT_EQ(first.playerProgress.gold, 0);
}

TEST(SaveLoadTest, SpaceKeySaves) {
  engine::App app;
  engine::App::Scope scope(app);
  auto& save = app.CreateObject("SaveLoad").AddComponent<SaveLoad>();
  save.playerProgress.gold = 33;
  // A step without a key press must not save, so the store still holds the record written at
  // creation.
  app.Step(0.016);
  EXPECT_EQ(app.Prefs().GetString("PlayerSave", ""), R"({"curentLevel":0,"gold":0})");
  app.GetInput().PushKeyDown(engine::Key::Space);
  app.Step(0.016);
  EXPECT_EQ(app.Prefs().GetString("PlayerSave", ""), R"({"curentLevel":0,"gold":33})");
}

// Gaining and spending each save the whole record and then report a signed amount to the animation
// event.
TEST(CurrencyManagerTest, GainAndSpend) {
  engine::App app;
  engine::App::Scope scope(app);
  auto& save = app.CreateObject("SaveLoad").AddComponent<SaveLoad>();
  std::vector<int> animated;
  CurrencyManager::OnAnimateGoldChange().Add([&](int amount) { animated.push_back(amount); });

  CurrencyManager::GainGold(9);
  EXPECT_EQ(CurrencyManager::gold(), 9);
  EXPECT_EQ(app.Prefs().GetString("PlayerSave", ""), R"({"curentLevel":0,"gold":9})");

  // Not enough: nothing changes, nothing is saved or animated.
  save.playerProgress.curentLevel = 2;  // unsaved change shows whether a save happens
  EXPECT_FALSE(CurrencyManager::SpendGold(10));
  EXPECT_EQ(CurrencyManager::gold(), 9);
  EXPECT_EQ(app.Prefs().GetString("PlayerSave", ""), R"({"curentLevel":0,"gold":9})");

  // Spending exactly the full balance is allowed. The save that follows also writes the level set
  // above, which is why curentLevel turns to 2 only now.
  EXPECT_TRUE(CurrencyManager::SpendGold(9));
  EXPECT_EQ(CurrencyManager::gold(), 0);
  EXPECT_EQ(app.Prefs().GetString("PlayerSave", ""), R"({"curentLevel":2,"gold":0})");
  // The refused attempt to spend 10 adds no entry.
  EXPECT_EQ(animated, (std::vector<int>{9, -9}));

  CurrencyManager::gold(50);  // writing does not save
  EXPECT_EQ(app.Prefs().GetString("PlayerSave", ""), R"({"curentLevel":2,"gold":0})");
}

// There is no SaveLoad in this App. Spending 0 would be covered by a balance of 0, so the false
// result comes from the absent record and not from a lack of gold.
TEST(CurrencyManagerTest, WithoutARecordNothingHappens) {
  engine::App app;
  engine::App::Scope scope(app);
  CurrencyManager::GainGold(5);
  EXPECT_FALSE(CurrencyManager::SpendGold(0));
  EXPECT_EQ(CurrencyManager::gold(), 0);
  EXPECT_FALSE(app.Prefs().HasKey("PlayerSave"));
}

}  // namespace
