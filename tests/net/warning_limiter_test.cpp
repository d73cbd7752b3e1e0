#include "net/warning_limiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace net {
namespace {

TEST(WarningLimiter, EachSourceWritesAFewLinesAWindowThenASummary) {
  WarningLimiter limiter({10, 3, 4});
  std::vector<std::string> lines;
  auto write = [&](const std::string& l) { lines.push_back(l); };
  int allowed = 0;
  for (int i = 0; i < 100; ++i) allowed += limiter.Allow("2", 0.5);
  allowed += limiter.Allow("3", 1);
  EXPECT_EQ(allowed, 4);
  limiter.Flush(5, "[X] ", write);
  EXPECT_TRUE(lines.empty());  // the window is still open
  limiter.Flush(10.5, "[X] ", write);
  ASSERT_EQ(lines, std::vector<std::string>{"[X] 97 more from peer 2 in the last 10 s"});
  // Never silenced for good: the next window writes again.
  EXPECT_TRUE(limiter.Allow("2", 11));
  EXPECT_EQ(limiter.Counted(), 102u);
  EXPECT_EQ(limiter.Suppressed(), 97u);
}

TEST(WarningLimiter, SourcesPastTheCapShareOneEntryAndQuietOnesAreForgotten) {
  WarningLimiter limiter({10, 1, 2});
  std::vector<std::string> lines;
  auto write = [&](const std::string& l) { lines.push_back(l); };
  EXPECT_TRUE(limiter.Allow("a", 0));
  EXPECT_TRUE(limiter.Allow("b", 0));
  EXPECT_TRUE(limiter.Allow("c", 0));   // the shared entry's one line
  EXPECT_FALSE(limiter.Allow("d", 0));  // shares it with c
  limiter.Flush(10, "", write);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            std::string("1 more from peer ") + WarningLimiter::kOtherSources + " in the last 10 s");
  limiter.Flush(20, "", write);  // nobody spoke in the second window: all forgotten
  EXPECT_TRUE(limiter.Allow("e", 21));
  EXPECT_TRUE(limiter.Allow("f", 21));
}

TEST(WarningLimiter, ManySourcesAtOnceShareACapAndOneSummary) {
  // 200 addresses refused together: 12 lines in all, then one line for the rest of them.
  WarningLimiter limiter({10, 5, 256, 12, 3});
  std::vector<std::string> lines;
  auto write = [&](const std::string& l) { lines.push_back(l); };
  int allowed = 0;
  for (int a = 0; a < 200; ++a)
    for (int i = 0; i < 8; ++i) allowed += limiter.Allow("10.1.0." + std::to_string(a), 1);
  EXPECT_EQ(allowed, 12);
  limiter.Flush(11, "[X] ", write);
  // Three of the sources held lines of their own (their fourth to eighth), the rest only
  // the shared cap's: all fold into one line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[X] 1588 more from 200 peers in the last 10 s");
  // A few sources afterwards are summarised one by one again.
  lines.clear();
  for (int i = 0; i < 9; ++i) limiter.Allow("a", 12);
  limiter.Flush(23, "[X] ", write);
  EXPECT_EQ(lines, std::vector<std::string>{"[X] 4 more from peer a in the last 11 s"});
}

}  // namespace
}  // namespace net
