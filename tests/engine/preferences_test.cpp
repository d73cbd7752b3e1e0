/*
 * Drives the preferences store through real files and checks what survives a save, a bad file or a
 * failed write, then checks the JSON helpers beneath it. Tests using the fixture get a temporary
 * folder and an App whose log collects the store's messages, so the outcome is judged from return
 * values, file bytes and counts of logged lines. The usual path is set, Save, then a second store
 * on the same path, which can know only what reached the disk. The helper tests at the end need
 * neither folder nor App.
 */
#include "engine/preferences.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/json_util.h"

namespace {

namespace fs = std::filesystem;
using engine::App;
using engine::LogLevel;
using engine::Preferences;

// Binary mode keeps the bytes exact, so results can be compared with raw content. A file that
// cannot be opened reads as "", the same as an empty one.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the whole file. The stream closes on return, so a store opened on the next line sees
// the full data. The parent folder must already exist, because ofstream does not create it.
void WriteFile(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << data;
}

// Sorted because directory_iterator gives entries in no fixed order. Folders are listed too, but
// not what is inside them.
std::vector<std::string> FileNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// app_ must stay declared before scope_: members are built in order and destroyed in reverse, so
// the scope always refers to a live App.
class PreferencesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "prefs_test_XXXXXX";
    // mkdtemp overwrites the XXXXXX in place, so it needs the string's own writable buffer, and
    // pattern holds the real folder name only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "prefs.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  size_t Count(LogLevel level) {
    size_t n = 0;
    // The comparison adds 1 for a matching line and 0 otherwise.
    for (auto& line : app_.GetLog().Lines()) n += line.level == level;
    return n;
  }

  fs::path dir_;
  fs::path file_;
  App app_;  // holds the log the store writes to
  App::Scope scope_{app_};
};

TEST_F(PreferencesTest, RoundTripAcrossInstances) {
  // One third has no exact binary form, so it comes back unchanged only if enough digits are
  // written.
  const float third = 1.0f / 3.0f;
  {
    Preferences p(file_);
    EXPECT_FALSE(p.HasKey("Nickname"));
    p.SetString("Nickname", "Wimble123");
    // Covers what JSON must escape (quote, newline, backslash) along with a two-byte and a
    // four-byte UTF-8 character.
    p.SetString("Quote", "say \"hi\"\n\\ \xC3\xA9\xF0\x9F\x98\x80");
    p.SetString("Empty", "");
    p.SetInt("AvatarIndex", 3);
    p.SetInt("Min", INT_MIN);
    p.SetInt("Max", INT_MAX);
    p.SetFloat("SFXVolume", third);
    p.SetFloat("Whole", 2.0f);
    p.SetFloat("Tiny", 1e-40f);  // subnormal
    EXPECT_TRUE(p.Save());
  }
  Preferences q(file_);
  EXPECT_EQ(q.GetString("Nickname"), "Wimble123");
  EXPECT_EQ(q.GetString("Quote"), "say \"hi\"\n\\ \xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_TRUE(q.HasKey("Empty"));
  // The default "x" tells a stored empty string from a missing key, which would return "x".
  EXPECT_EQ(q.GetString("Empty", "x"), "");
  EXPECT_EQ(q.GetInt("AvatarIndex"), 3);
  EXPECT_EQ(q.GetInt("Min"), INT_MIN);
  EXPECT_EQ(q.GetInt("Max"), INT_MAX);
  // Compares bit patterns, so even a change in the last binary digit fails.
  EXPECT_EQ(std::bit_cast<uint32_t>(q.GetFloat("SFXVolume")), std::bit_cast<uint32_t>(third));
  EXPECT_EQ(q.GetFloat("Whole", -1), 2.0f);
  EXPECT_EQ(q.GetFloat("Tiny"), 1e-40f);
  EXPECT_EQ(Count(LogLevel::Warning) + Count(LogLevel::Error), 0u);
  // Compact JSON object, nothing else left in the folder.
  auto doc = engine::ParseJson(ReadFile(file_));
  ASSERT_TRUE(doc && doc->is_object());
  EXPECT_EQ(FileNames(dir_), std::vector<std::string>{"prefs.json"});
}

// A key holds one value of one type. A getter of another type returns the caller's default and
// does not convert, and setting a key with a new type replaces the old value.
TEST_F(PreferencesTest, TypesAreKeptApart) {
  Preferences p(file_);
  p.SetInt("a", 5);
  EXPECT_EQ(p.GetString("a", "def"), "def");
  EXPECT_EQ(p.GetFloat("a", 1.5f), 1.5f);
  p.SetString("a", "text");  // replaces the int
  EXPECT_EQ(p.GetInt("a", -1), -1);
  EXPECT_EQ(p.GetString("a"), "text");
  p.SetFloat("f", 2.0f);
  EXPECT_EQ(p.GetInt("f", 7), 7);
  ASSERT_TRUE(p.Save());

  Preferences q(file_);  // a float that is whole stays a float in the file
  // If 2.0 were written as a bare 2, it would load as an int and this would give 2 where the
  // default 7 is expected.
  EXPECT_EQ(q.GetInt("f", 7), 7);
  EXPECT_EQ(q.GetFloat("f"), 2.0f);
  EXPECT_EQ(q.GetInt("a", -1), -1);
  EXPECT_EQ(q.GetInt("missing", 42), 42);
  EXPECT_EQ(q.GetString("missing", "d"), "d");
}

TEST_F(PreferencesTest, DeletesArePersisted) {
  {
    Preferences p(file_);
    p.SetInt("keep", 1);
    p.SetInt("drop", 2);
    p.DeleteKey("drop");
    // Deleting an unknown key does nothing and does not stop the later save.
    p.DeleteKey("never-there");
    EXPECT_FALSE(p.HasKey("drop"));
    ASSERT_TRUE(p.Save());
  }
  {
    Preferences p(file_);
    EXPECT_TRUE(p.HasKey("keep"));
    EXPECT_FALSE(p.HasKey("drop"));
    p.DeleteAll();
    EXPECT_FALSE(p.HasKey("keep"));
    ASSERT_TRUE(p.Save());
  }
  Preferences p(file_);
  EXPECT_FALSE(p.HasKey("keep"));
  // An emptied store still writes a file: an empty object and a newline. Were the save skipped,
  // the old "keep" entry would return on the next load.
  EXPECT_EQ(ReadFile(file_), "{}\n");
}

TEST_F(PreferencesTest, CorruptFileIsMovedAsideWithOneWarning) {
  // Besides broken syntax, the list has valid JSON whose root is not an object (an array, a
  // string, a number), text after a complete object, invalid UTF-8 and arrays nested 300 deep.
  // Each must be treated as a corrupt file.
  const std::string cases[] = {
      "not json at all",
      "",
      "{\"a\":",
      "[1,2,3]",
      "\"just a string\"",
      "42",
      "{\"a\":1}garbage",
      "{\"bad utf8\":\"\xFF\"}",
      std::string(300, '[') + std::string(300, ']'),
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(testing::PrintToString(content.substr(0, 40)));
    app_.GetLog().Clear();
    // Appending with += puts the suffix on a copy of the path, giving prefs.json.bad, where /
    // would add a new component. The previous case's copy is removed so that this one starts
    // without older copies.
    fs::remove(fs::path(file_) += ".bad");
    WriteFile(file_, content);
    {
      Preferences p(file_);
      EXPECT_FALSE(p.HasKey("a"));
      EXPECT_EQ(Count(LogLevel::Warning), 1u);
      EXPECT_EQ(app_.GetLog().Count(".bad"), 1u);
      EXPECT_FALSE(fs::exists(file_));
      EXPECT_EQ(ReadFile(fs::path(file_) += ".bad"), content);  // kept whole for inspection
      // The next save writes a fresh file even with nothing set.
      ASSERT_TRUE(p.Save());
    }
    Preferences fresh(file_);
    // Still one warning, the one from the first load: the fresh file loads without adding another.
    EXPECT_EQ(Count(LogLevel::Warning), 1u);
    EXPECT_EQ(ReadFile(file_), "{}\n");
  }
}

// Bad start after bad start keeps the earlier copies, numbered, up to a few.
TEST_F(PreferencesTest, EveryCorruptFileKeepsItsCopyUpToAFew) {
  // Each start moves its bad file to .bad and pushes older copies one number up. After start 3,
  // .bad holds "broken 3", .1 holds "broken 2" and .2 holds "broken 1". Nothing is saved in
  // between, so the constructor alone does the moving.
  for (int start = 1; start <= 5; ++start) {
    WriteFile(file_, "broken " + std::to_string(start));
    Preferences p(file_);
    EXPECT_FALSE(fs::exists(file_));
  }
  auto copy = [&](const std::string& suffix) { return fs::path(file_) += ".bad" + suffix; };
  EXPECT_EQ(ReadFile(copy("")), "broken 5");
  EXPECT_EQ(ReadFile(copy(".1")), "broken 4");
  EXPECT_EQ(ReadFile(copy(".2")), "broken 3");
  EXPECT_EQ(ReadFile(copy(".3")), "broken 2");
  // Four copies are kept in all, so the fifth start drops "broken 1".
  EXPECT_FALSE(fs::exists(copy(".4")));
}

TEST_F(PreferencesTest, WrongTypedEntriesAreSkipped) {
  // "big" is above INT_MAX (2147483647) and "huge" is above the largest float (about 3.4e38), so
  // both are skipped like the bool, null, array and object entries. One unusable entry does not
  // cost the good ones beside it.
  WriteFile(file_, R"({"i":5,"b":true,"n":null,"arr":[1],"obj":{"x":1},"big":99999999999,)"
                   R"("neg":-3,"huge":1e300,"s":"x","f":1.5})");
  Preferences p(file_);
  EXPECT_EQ(p.GetInt("i"), 5);
  EXPECT_EQ(p.GetInt("neg"), -3);
  EXPECT_EQ(p.GetString("s"), "x");
  EXPECT_EQ(p.GetFloat("f"), 1.5f);
  for (const char* key : {"b", "n", "arr", "obj", "big", "huge"}) {
    EXPECT_FALSE(p.HasKey(key)) << key;
    // The quotes around the key keep "b" from also matching the line about "big".
    EXPECT_EQ(app_.GetLog().Count(std::string("\"") + key + "\""), 1u) << key;
  }
  EXPECT_EQ(Count(LogLevel::Warning), 6u);
  EXPECT_TRUE(fs::exists(file_));  // a valid file stays where it is
  EXPECT_FALSE(fs::exists(fs::path(file_) += ".bad"));
}

// Makes the save fail at one step after another. Whichever step breaks, the old file must stay
// byte for byte the same, no temporary file may remain, and the unsaved change must stay in memory
// for the next try.
TEST_F(PreferencesTest, InterruptedSaveLeavesPreviousFileWhole) {
  {
    Preferences p(file_);
    p.SetInt("level", 1);
    ASSERT_TRUE(p.Save());
  }
  const std::string before = ReadFile(file_);
  for (auto step :
       {Preferences::SaveStep::CreateFolder, Preferences::SaveStep::OpenTemp,
        Preferences::SaveStep::Write, Preferences::SaveStep::Sync, Preferences::SaveStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    app_.GetLog().Clear();
    Preferences p(file_);
    p.SetInt("level", 2);
    p.SetString("big", std::string(100000, 'x'));
    // Returning true from the hook makes that step fail, and the other steps run normally.
    p.SetFaultHook([step](Preferences::SaveStep s) { return s == step; });
    EXPECT_FALSE(p.Save());
    EXPECT_EQ(Count(LogLevel::Error), 1u);
    EXPECT_TRUE(app_.GetLog().Contains("Could not save"));
    EXPECT_EQ(ReadFile(file_), before);
    EXPECT_EQ(FileNames(dir_), std::vector<std::string>{"prefs.json"});  // no temp left
    // A second store reads the disk and finds 1, while p still holds 2 in memory.
    EXPECT_EQ(Preferences(file_).GetInt("level"), 1);

    // The change is still pending: a later save that works writes it.
    p.SetFaultHook(nullptr);
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(Preferences(file_).GetInt("level"), 2);
    // Puts level 1 back, since the next round compares against `before` again.
    WriteFile(file_, before);
  }
}

TEST_F(PreferencesTest, StaleTempFileFromACrashIsIgnored) {
  {
    Preferences p(file_);
    p.SetInt("level", 4);
    ASSERT_TRUE(p.Save());
  }
  const fs::path stale = dir_ / "prefs.json.tmp.AbC123";
  // The leftover is cut off in the middle of the object, so reading it in place of prefs.json
  // would fail to parse and log a warning, which the last check rules out.
  WriteFile(stale, "{\"level\":");  // a save killed half way
  Preferences p(file_);
  EXPECT_EQ(p.GetInt("level"), 4);
  p.SetInt("level", 5);
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(Preferences(file_).GetInt("level"), 5);
  EXPECT_EQ(Count(LogLevel::Warning) + Count(LogLevel::Error), 0u);
}

TEST_F(PreferencesTest, CreatesMissingFolderAndReportsRealFailures) {
  // Neither "a" nor "b" exists yet, so Save has to create two levels of folders.
  const fs::path nested = dir_ / "a" / "b" / "prefs.json";
  Preferences p(nested);
  p.SetInt("x", 1);
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(Preferences(nested).GetInt("x"), 1);

  // The folder's place is taken by a regular file: the save fails and says so.
  WriteFile(dir_ / "blocked", "file");
  Preferences q(dir_ / "blocked" / "prefs.json");
  q.SetInt("x", 1);
  EXPECT_FALSE(q.Save());
  EXPECT_EQ(Count(LogLevel::Error), 1u);
  EXPECT_EQ(ReadFile(dir_ / "blocked"), "file");
}

TEST_F(PreferencesTest, MemoryOnlyStoreWritesNothing) {
  // Braces are needed here: with parentheses, p(fs::path()) would declare a function. An empty
  // path means there is no file, and Save then reports success without writing.
  Preferences p{fs::path()};
  p.SetInt("a", 1);
  EXPECT_TRUE(p.Save());
  EXPECT_EQ(p.GetInt("a"), 1);
  EXPECT_TRUE(FileNames(dir_).empty());
}

TEST_F(PreferencesTest, AppKeepsItsStoreInTheDataFolder) {
  // The folder does not exist yet, so the first save through the App creates it.
  const fs::path data = dir_ / "data";
  {
    App app({.dataDir = data});
    app.Prefs().SetString("Nickname", "Ab");
    ASSERT_TRUE(app.Prefs().Save());
  }
  EXPECT_TRUE(fs::exists(data / "prefs.json"));
  App again({.dataDir = data});
  EXPECT_EQ(again.Prefs().GetString("Nickname"), "Ab");
}

// A bad key is refused outright, while a bad string value is kept with each invalid byte replaced
// by U+FFFD, the bytes EF BF BD. NaN and infinity have no JSON form, so those keys are not stored.
TEST_F(PreferencesTest, IllFormedUtf8IsRefusedOrRepaired) {
  Preferences p(file_);
  p.SetInt("bad\xFFkey", 1);
  EXPECT_FALSE(p.HasKey("bad\xFFkey"));
  // The literal is split because b is a hex digit: "\xFFb" would be read as one escape.
  p.SetString("name",
              "a\xFF"
              "b");
  EXPECT_EQ(p.GetString("name"),
            "a\xEF\xBF\xBD"
            "b");
  p.SetFloat("nan", NAN);
  p.SetFloat("inf", INFINITY);
  EXPECT_FALSE(p.HasKey("nan"));
  EXPECT_FALSE(p.HasKey("inf"));
  // One warning each for the key, the repaired value, NaN and infinity.
  EXPECT_EQ(Count(LogLevel::Warning), 4u);
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(Preferences(file_).GetString("name"),
            "a\xEF\xBF\xBD"
            "b");
}

// JSON helpers the store is built on.

TEST(JsonUtilTest, ParseNeverThrowsAndExplains) {
  std::string error;
  auto ok = engine::ParseJson(R"({"a":[1,2,{"b":null}]})", &error);
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)["a"][1], 2);

  // 100000 open brackets must be refused by the depth limit and not exhaust the stack. The last
  // entry passes its length, 7, because a constructor taking only the pointer would stop at the
  // embedded NUL.
  const std::string bad[] = {"",
                             "{",
                             "{\"a\" 1}",
                             "[1,]",
                             "nul",
                             "\"\xFF\"",
                             "1 2",
                             std::string(100000, '['),
                             std::string("{\"a\":\0}", 7)};
  for (const std::string& text : bad) {
    // Cleared each round so that a message left from the previous text cannot satisfy the check
    // below.
    error.clear();
    EXPECT_FALSE(engine::ParseJson(text, &error)) << text.substr(0, 20);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(engine::ParseJson("{"));  // no error sink
  // Brackets inside strings do not count towards the depth limit.
  EXPECT_TRUE(engine::ParseJson('"' + std::string(1000, '[') + '"'));
}

TEST(JsonUtilTest, TypedReadersRefuseOtherTypes) {
  auto j = *engine::ParseJson(
      R"({"i":7,"neg":-7,"u":4294967295,"i64":-9000000000,"f":1.25,"b":true,"s":"x","n":null})");
  int i = -1;
  EXPECT_TRUE(engine::ReadInt(j, "i", i));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(engine::ReadInt(j, "neg", i));
  EXPECT_EQ(i, -7);
  // A refused read must leave the output untouched, so i is still -1 after the whole loop. "u" is
  // 4294967295, above INT_MAX, and is refused like the wrong types.
  i = -1;
  for (const char* key : {"u", "i64", "f", "b", "s", "n", "missing"})
    EXPECT_FALSE(engine::ReadInt(j, key, i)) << key;
  EXPECT_EQ(i, -1);

  int64_t l = 0;
  EXPECT_TRUE(engine::ReadInt64(j, "i64", l));
  EXPECT_EQ(l, -9000000000);
  EXPECT_TRUE(engine::ReadInt64(j, "u", l));
  EXPECT_EQ(l, 4294967295);
  EXPECT_FALSE(engine::ReadInt64(j, "f", l));
  // 18446744073709551615 is 2^64 - 1, beyond int64_t, and is refused where a plain cast would wrap
  // to -1.
  EXPECT_FALSE(engine::ReadInt64(*engine::ParseJson(R"({"x":18446744073709551615})"), "x", l));

  float f = 0;
  EXPECT_TRUE(engine::ReadFloat(j, "f", f));
  EXPECT_EQ(f, 1.25f);
  // Integers are accepted as floats, but 1e300 below is refused since it would overflow to
  // infinity.
  EXPECT_TRUE(engine::ReadFloat(j, "i", f));
  EXPECT_EQ(f, 7.0f);
  EXPECT_FALSE(engine::ReadFloat(j, "s", f));
  EXPECT_FALSE(engine::ReadFloat(*engine::ParseJson(R"({"x":1e300})"), "x", f));

  bool b = false;
  EXPECT_TRUE(engine::ReadBool(j, "b", b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(engine::ReadBool(j, "i", b));

  std::string s;
  EXPECT_TRUE(engine::ReadString(j, "s", s));
  EXPECT_EQ(s, "x");
  EXPECT_FALSE(engine::ReadString(j, "i", s));
  // A root that is not an object gives false and does not throw.
  EXPECT_FALSE(engine::ReadString(nlohmann::json::array({1}), "s", s));  // not an object
}

TEST(JsonUtilTest, DumpCompactKeepsOrderAndNeverThrows) {
  nlohmann::ordered_json record;
  record["curentLevel"] = 3;
  record["gold"] = 120;
  record["a"] = "b c";
  EXPECT_EQ(engine::DumpCompact(record), R"({"curentLevel":3,"gold":120,"a":"b c"})");
  // By default nlohmann's dump throws on invalid UTF-8. The helper replaces the byte with U+FFFD
  // and still returns valid JSON.
  nlohmann::ordered_json bad = "a\xFF";
  EXPECT_EQ(engine::DumpCompact(bad), "\"a\xEF\xBF\xBD\"");
  // Plain nlohmann::json sorts its keys, so y comes before z. Insertion order survives only with
  // ordered_json.
  EXPECT_EQ(engine::DumpCompact(nlohmann::json{{"z", 1}, {"y", 2}}), R"({"y":2,"z":1})");
}

}  // namespace
