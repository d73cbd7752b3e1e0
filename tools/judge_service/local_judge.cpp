// The local judge: scores a drawing from its own pixels and words a short comment.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/json_util.h"
#include "engine/render/png.h"
#include "engine/text.h"
#include "tools/judge_service/judge_service.h"

namespace judgesvc {

namespace {

constexpr int kGrid = 64;

// One channel below 230 is enough: (255, 255, 200) is ink, while (235, 235, 235) is paper.
bool IsInk(const uint8_t* p) {
  return p[0] < 230 || p[1] < 230 || p[2] < 230;
}

// Inked cells of a coarse grid, joined by their sides: roughly the strokes of a sketch.
int CountRegions(const std::vector<uint8_t>& cells) {
  // A flood fill with its own stack instead of recursion. Cells that touch only at a corner count
  // as separate regions.
  std::vector<uint8_t> seen(cells.size(), 0);
  std::vector<int> stack;
  int regions = 0;
  for (int start = 0; start < kGrid * kGrid; ++start) {
    if (!cells[static_cast<size_t>(start)] || seen[static_cast<size_t>(start)]) continue;
    ++regions;
    stack.push_back(start);
    // Marked when pushed, not when popped, so a cell enters the stack only once.
    seen[static_cast<size_t>(start)] = 1;
    while (!stack.empty()) {
      int c = stack.back();
      stack.pop_back();
      int x = c % kGrid, y = c / kGrid;
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= kGrid || n[1] >= kGrid) continue;
        size_t k = static_cast<size_t>(n[1] * kGrid + n[0]);
        if (cells[k] && !seen[k]) {
          seen[k] = 1;
          stack.push_back(static_cast<int>(k));
        }
      }
    }
  }
  return regions;
}

std::string PromptWord(const std::string& prompt) {
  std::string p = engine::text::Trim(engine::text::StripControlChars(prompt));
  if (p.size() > 40) {
    // Steps back over UTF-8 continuation bytes so the cut never splits a character: if a
    // three-byte one starts at byte 39, `cut` goes from 40 to 39 and the whole character is
    // dropped.
    size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(p[cut]) & 0xC0) == 0x80) --cut;
    p.resize(cut);
  }
  return p.empty() ? "drawing" : p;
}

}  // namespace

// Empty data, a failed decode or a side over 2048 pixels returns the defaults, with `readable`
// false.
DrawingFeatures MeasureDrawing(const std::vector<uint8_t>& png) {
  DrawingFeatures f;
  if (png.empty()) return f;
  std::optional<engine::Image> image = engine::DecodePng(png);
  if (!image || image->width > 2048 || image->height > 2048) return f;
  f.readable = true;
  int w = image->width, h = image->height;
  int64_t ink = 0;
  // Starts inside out, so the first inked pixel sets all four sides. Without ink it stays so,
  // which is why `spread` is guarded below.
  int minX = w, minY = h, maxX = -1, maxY = -1;
  std::vector<uint8_t> cells(static_cast<size_t>(kGrid * kGrid), 0);
  // Colours: the hues of saturated ink (coarse), and one more for dark or grey ink.
  std::map<int, int> colours;
  int64_t neutral = 0;
  uint64_t hash = 1469598103934665603ull;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = image->Pixel(x, y);
      // Runs before the ink test, so paper pixels count too. It hashes decoded pixels, not file
      // bytes, so the same picture compressed differently keeps its fingerprint.
      for (int k = 0; k < 4; ++k) {
        hash ^= p[k];
        hash *= 1099511628211ull;
      }
      if (!IsInk(p)) continue;
      ++ink;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
      // Scales the pixel to its grid cell: in a picture 640 wide, x = 100 gives 100 * 64 / 640 =
      // 10.
      cells[static_cast<size_t>((y * kGrid / h) * kGrid + x * kGrid / w)] = 1;
      int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
      // The top two bits of each channel form the key, so near shades share one: (200, 30, 30)
      // gives 3 * 16 + 0 + 0 = 48.
      if (hi - lo > 60)
        ++colours[(p[0] >> 6) * 16 + (p[1] >> 6) * 4 + (p[2] >> 6)];
      else
        ++neutral;
    }
  f.fingerprint = hash;
  double total = static_cast<double>(w) * h;
  f.coverage = static_cast<double>(ink) / total;
  if (ink > 0) f.spread = static_cast<double>(maxX - minX + 1) * (maxY - minY + 1) / total;
  f.strokes = ink > 0 ? CountRegions(cells) : 0;
  // A colour needs 20 pixels to count, so a few stray ones do not add to the total.
  for (auto& [key, count] : colours)
    if (count >= 20) ++f.colours;
  if (neutral >= 20) ++f.colours;
  return f;
}

// Unreadable and blank pictures keep score 0; others get at least 1. For example, coverage 0.1,
// spread 0.4, 5 strokes and 2 colours give 30 + 25 + 20 + 7.5 + 4 = 86.5, rounded to 87, and the
// variation moves that to between 81 and 93.
LocalVerdict ScoreLocally(const Drawing& drawing, const std::string& prompt) {
  LocalVerdict v;
  v.index = drawing.index;
  std::string what = PromptWord(prompt);
  DrawingFeatures f = MeasureDrawing(drawing.png);
  if (!f.readable) {
    v.comment = "The judge could not open this picture.";
    return v;
  }
  if (f.coverage <= 0) {
    v.comment = "An empty board: there was nothing to judge.";
    return v;
  }
  double s = 30;
  // Full points from 4% to 30% ink, less on either side: 0.02 earns 12.5 and 0.5 earns 9.
  s += f.coverage < 0.04   ? 25 * f.coverage / 0.04
       : f.coverage <= 0.3 ? 25
                           : std::max(0.0, 25 - (f.coverage - 0.3) * 80);
  s += f.spread < 0.5 ? 25 * f.spread / 0.5 : 25;
  if (f.strokes > 40)
    s -= 6;
  else
    s += 1.5 * std::min(f.strokes, 8);
  if (f.colours >= 2) s += 4;
  // From -6 to 6, taken from the pixels and not at random, so the same picture scores the same
  // each time.
  int variation = static_cast<int>(f.fingerprint % 13) - 6;
  v.score = std::clamp(static_cast<int>(std::lround(s)) + variation, 1, 97);

  static const std::array<const char*, 3> kGood = {
      "Clear shapes and good use of the board. A fine {0}!",
      "Confident lines: the {0} is easy to spot.", "Well placed and nicely sized. Lovely {0}!"};
  // The first match wins, so the order matters: a faint, tiny drawing is called faint, not tiny.
  const char* line;
  if (f.coverage < 0.004)
    line = "A few faint marks. Is that really a {0}?";
  else if (f.spread < 0.08)
    line = "A tiny {0} in a big world. Draw it bigger next time!";
  else if (f.coverage > 0.45)
    line = "So much ink! The {0} is hiding in there somewhere.";
  else if (f.strokes > 40)
    line = "Lots of little pieces: a lively take on a {0}.";
  else if (f.colours >= 3)
    line = "Nice use of colour for this {0}.";
  else
    line = kGood[static_cast<size_t>(f.fingerprint % kGood.size())];
  v.comment = engine::text::Format(line, what);
  return v;
}

// `content` is stored as a string, so verdicts passed as JSON text are escaped, and a reader must
// parse twice: the envelope, then the content.
std::string WrapAsChatCompletion(const std::string& content) {
  nlohmann::ordered_json j;
  j["id"] = "judge-local";
  j["object"] = "chat.completion";
  nlohmann::ordered_json message;
  message["role"] = "assistant";
  message["content"] = content;
  nlohmann::ordered_json choice;
  choice["index"] = 0;
  choice["message"] = std::move(message);
  choice["finish_reason"] = "stop";
  j["choices"] = nlohmann::ordered_json::array({std::move(choice)});
  return engine::DumpCompact(j);
}

}  // namespace judgesvc
