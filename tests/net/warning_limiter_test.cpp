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

}  // namespace
}  // namespace net
