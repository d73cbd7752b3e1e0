/*
 * Checks two things about logging: a capped Log drops its oldest lines first, and CurrentLog gives
 * the log of whichever App is current.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/app.h"
#include "engine/log.h"

namespace {

TEST(LogTest, LineCapKeepsTheNewestLines) {
  const struct {
    size_t cap;
    size_t kept;  // after 25 lines
    std::string oldest;
  } cases[] = {
      {0, 0, ""}, {1, 1, "24"}, {4, 3, "22"}, {10, 10, "15"}, {100, 25, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    engine::Log log;
    log.SetMaxLines(c.cap);
    for (int i = 0; i < 25; ++i) log.Info(std::to_string(i));
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), c.kept);
    if (c.kept) {
      EXPECT_EQ(lines.front().text, c.oldest);
      EXPECT_EQ(lines.back().text, "24");
    }
  }
}

TEST(LogTest, CurrentLogFollowsTheCurrentApp) {
  // Taken before an App exists, so the last check can tell that this same log is current again.
  engine::Log& fallback = engine::CurrentLog();
  {
    engine::App first;
    EXPECT_EQ(&engine::CurrentLog(), &first.GetLog());  // the first App made is current
    engine::App second;
    EXPECT_EQ(&engine::CurrentLog(), &first.GetLog());
    {
      engine::App::Scope scope(second);
      engine::LogInfo("in second");
    }
    engine::LogInfo("in first");
    EXPECT_TRUE(second.GetLog().Contains("in second"));
    EXPECT_FALSE(second.GetLog().Contains("in first"));
    EXPECT_TRUE(first.GetLog().Contains("in first"));
  }
  EXPECT_EQ(&engine::CurrentLog(), &fallback);
}

}  // namespace
