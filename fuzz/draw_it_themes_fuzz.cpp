// The drawing game's themes file: read whole within its limits, or refused with a reason.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "games/draw_it/theme_catalog.h"

// Feeds the input to the themes parser and walks the result level by level, from themes to levels
// to prompts, checking each list against its limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<game::DrawIt::ThemeData> themes;
  std::string error;
  if (game::DrawIt::ParseThemes(text, themes, error)) {
    FUZZ_CHECK(themes.size() <= game::DrawIt::kMaxThemes);
    for (const auto& t : themes) {
      FUZZ_CHECK(t.levels.size() <= game::DrawIt::kMaxLevelsPerTheme);
      for (const auto& l : t.levels) {
        FUZZ_CHECK(l.drawPrompts.size() <= game::DrawIt::kMaxPromptsPerLevel);
        // The limit is in bytes, so UTF-8 text outside ASCII reaches it with fewer characters.
        for (const auto& p : l.drawPrompts) FUZZ_CHECK(p.size() <= game::DrawIt::kMaxPromptBytes);
      }
    }
  } else {
    // A refusal must not leave the themes read before the fault in the list.
    FUZZ_CHECK(!error.empty() && themes.empty());
  }
  return 0;
}
