// Draws the bomb maze's levels: 25 x 25 level textures (opaque black-grey walls, light crates,
// clear floor) and the list of levels with their spawn cells.
//
//   maze_levels assets/bomb_maze
//
// A layout is drawn in characters, top row first: '#' wall, '+' crate, ':' floor that stays
// open, '.' floor that gets a crate by the level's density, 'S' a spawn (it and two cells each way
// stay open). Outside the drawing everything is wall.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/render/png.h"

namespace {

// Side of a level in cells and of its texture in pixels, one pixel to a cell. The drawings are
// written out for this size.
constexpr int kSize = 25;

// One level on its way to disk. rows starts as the drawing and is rewritten in place by Resolve;
// crateDensity is a share from 0 to 1, seed picks the crate pattern, and small chooses the list in
// levels.json.
struct Layout {
  std::string name;
  std::string file;
  bool small = false;
  std::vector<std::string> rows;
  double crateDensity = 0.7;
  uint32_t seed = 1;
};

// A classic field: a wall ring, pillars on every second cell inside it, floor between.
std::vector<std::string> Field(int from, int to) {
  // Starting from solid wall leaves the cells outside from..to as wall, which the loop does not
  // touch.
  std::vector<std::string> rows(kSize, std::string(kSize, '#'));
  for (int r = from; r <= to; ++r)
    for (int c = from; c <= to; ++c) {
      const bool ring = r == from || r == to || c == from || c == to;
      // Pillars are counted from the ring's corner, so with from = 5 the cell (7, 7) is a pillar
      // and (6, 6) is floor. An even to - from, as in the calls below, puts the far side of the
      // ring on the same grid.
      const bool pillar = (r - from) % 2 == 0 && (c - from) % 2 == 0;
      rows[r][c] = ring || pillar ? '#' : '.';
    }
  return rows;
}

// Skips cells outside the grid but overwrites whatever stands inside it, walls too, so spawn cells
// have to be picked on floor.
void Put(std::vector<std::string>& rows, int r, int c, char ch) {
  if (r >= 0 && c >= 0 && r < kSize && c < kSize) rows[r][c] = ch;
}

// Returns the drawings before crates are placed. Their order here is their order within the two
// lists of levels.json.
std::vector<Layout> Layouts() {
  std::vector<Layout> out;

  // Small mazes, for up to four players.
  {
    Layout l{"Courtyard", "small_courtyard.png", true, Field(5, 19), 0.55, 11};
    for (auto [r, c] : {std::pair{6, 6}, {6, 18}, {18, 6}, {18, 18}}) Put(l.rows, r, c, 'S');
    out.push_back(l);
  }
  {
    Layout l{"Crossroads", "small_crossroads.png", true, Field(4, 20), 0.55, 23};
    // An open cross through the middle.
    for (int i = 5; i <= 19; ++i) {
      // Changes '.' cells and nothing else, so pillars on the two lines stay. ':' exempts a cell
      // from the random crates in Resolve.
      if (l.rows[12][i] == '.') l.rows[12][i] = ':';
      if (l.rows[i][12] == '.') l.rows[i][12] = ':';
    }
    for (auto [r, c] : {std::pair{5, 5}, {5, 19}, {19, 5}, {19, 19}}) Put(l.rows, r, c, 'S');
    out.push_back(l);
  }
  {
    Layout l{
        "Ring",
        "small_ring.png",
        true,
        {
            "#########################", "#########################", "#########################",
            "#########################", "####:.......:.......:####", "####.#.#.#.#.#.#.#.#.####",
            "####.......+++.......####", "####.#.#.#.#+#.#.#.#.####", "####......+++++......####",
            "####.#.#.#######.#.#.####", "####.....+#####+.....####", "####.#.#.+#####+.#.#.####",
            "####:...+#######+...:####", "####.#.#.+#####+.#.#.####", "####.....+#####+.....####",
            "####.#.#.#######.#.#.####", "####......+++++......####", "####.#.#.#.#+#.#.#.#.####",
            "####.......+++.......####", "####.#.#.#.#.#.#.#.#.####", "####:.......:.......:####",
            "#########################", "#########################", "#########################",
            "#########################",
        },
        0.5,
        37};
    for (auto [r, c] : {std::pair{4, 4}, {4, 20}, {20, 4}, {20, 20}}) Put(l.rows, r, c, 'S');
    out.push_back(l);
  }

  // Large mazes, for five players and more.
  {
    Layout l{"Fields", "large_fields.png", false, Field(0, 24), 0.5, 5};
    // The side spawns pair up under a half turn, (r, c) to (24 - r, 24 - c): (1, 11) with (23,
    // 13), and (11, 1) with (13, 23). An odd row or column keeps them off the pillars.
    for (auto [r, c] :
         {std::pair{1, 1}, {1, 23}, {23, 1}, {23, 23}, {1, 11}, {23, 13}, {11, 1}, {13, 23}})
      Put(l.rows, r, c, 'S');
    out.push_back(l);
  }
  {
    Layout l{
        "Fortress",
        "large_fortress.png",
        false,
        {
            "#########################", "#:.....................:#", "#.#.#.#.#.#.#.#.#.#.#.#.#",
            "#.......................#", "#.#.#.#.#.#.#.#.#.#.#.#.#", "#.......................#",
            "#.#.#.#.#########.#.#.#.#", "#.......#+++++++#.......#", "#.#.#.#.#+#+#+#+#.#.#.#.#",
            "#.......#+++++++#.......#", "#.#.#.#.#+#+#+#+#.#.#.#.#", "#.......++++:++++.......#",
            "#.#.#.#.#+#:#:#+#.#.#.#.#", "#.......++++:++++.......#", "#.#.#.#.#+#+#+#+#.#.#.#.#",
            "#.......#+++++++#.......#", "#.#.#.#.#+#+#+#+#.#.#.#.#", "#.......#+++++++#.......#",
            "#.#.#.#.#########.#.#.#.#", "#.......................#", "#.#.#.#.#.#.#.#.#.#.#.#.#",
            "#.......................#", "#.#.#.#.#.#.#.#.#.#.#.#.#", "#:.....................:#",
            "#########################",
        },
        0.45,
        17};
    for (auto [r, c] :
         {std::pair{1, 1}, {1, 23}, {23, 1}, {23, 23}, {1, 12}, {23, 12}, {12, 1}, {12, 23}})
      Put(l.rows, r, c, 'S');
    out.push_back(l);
  }
  {
    Layout l{"Islands", "large_islands.png", false, Field(0, 24), 0.3, 29};
    // Rivers of crates between four islands.
    for (int i = 1; i <= 23; ++i)
      for (int k : {11, 12, 13}) {
        // These crates are fixed and do not depend on the density. Resolve can still clear one
        // beside a spawn: (1, 9) opens (1, 10) and (1, 11), and the latter was a river crate.
        if (l.rows[k][i] != '#') l.rows[k][i] = '+';
        if (l.rows[i][k] != '#') l.rows[i][k] = '+';
      }
    for (auto [r, c] :
         {std::pair{1, 1}, {1, 23}, {23, 1}, {23, 23}, {1, 9}, {23, 15}, {9, 23}, {15, 1}})
      Put(l.rows, r, c, 'S');
    out.push_back(l);
  }
  return out;
}

// A small deterministic hash, so the crates fall the same way every time.
uint32_t Hash(uint32_t seed, int r, int c) {
  // The products with r and c are computed as int before the cast. The largest here, 24 * 73856093
  // = 1772546232, fits 32 bits, but r = 30 would overflow, so a kSize above 30 needs the cast
  // moved inside.
  uint32_t h = seed * 2654435761u ^ static_cast<uint32_t>(r * 73856093) ^
               static_cast<uint32_t>(c * 19349663);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// Places crates, keeps spawns open and returns the spawn cells (x, y from the bottom).
std::vector<std::pair<int, int>> Resolve(Layout& l) {
  std::vector<std::pair<int, int>> spawns;
  std::vector<std::string>& g = l.rows;
  // Spawns are collected in scan order, top row first, not in the order of the Put calls. For
  // Courtyard that gives (6, 18), (18, 18), (6, 6), (18, 6).
  for (int r = 0; r < kSize; ++r)
    for (int c = 0; c < kSize; ++c)
      if (g[r][c] == 'S') {
        // Rows count down from the top while y counts up from the bottom, so row 1 becomes y = 25
        // - 1 - 1 = 23.
        spawns.push_back({c, kSize - 1 - r});
        // Two cells each way stay open, so a first bomb can be left and escaped from.
        for (auto [dr, dc] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}})
          for (int k = 1; k <= 2; ++k) {
            const int rr = r + dr * k, cc = c + dc * k;
            // Ends this arm at a wall or the edge, so a cell behind a wall is not opened from
            // here.
            if (rr < 0 || cc < 0 || rr >= kSize || cc >= kSize || g[rr][cc] == '#') break;
            // Clears drawn crates as well as '.', but keeps a neighbouring 'S', which the scan may
            // still have to collect.
            if (g[rr][cc] != 'S') g[rr][cc] = ':';
          }
      }
  // The remainder is 0 to 999, so at density 0.55 a cell gets a crate when it is below 550. The
  // choice depends on the seed and the cell alone, so editing one part of a drawing leaves the
  // crates elsewhere in place. No '.' remains afterwards.
  for (int r = 0; r < kSize; ++r)
    for (int c = 0; c < kSize; ++c)
      if (g[r][c] == '.') g[r][c] = (Hash(l.seed, r, c) % 1000) < l.crateDensity * 1000 ? '+' : ':';
  return spawns;
}

// Expects a resolved layout. Spawns fall into the last branch and look like open floor, so their
// positions reach the game's data through levels.json and not through the texture.
engine::Image Draw(const Layout& l) {
  engine::Image image(kSize, kSize);
  for (int r = 0; r < kSize; ++r)
    for (int c = 0; c < kSize; ++c) {
      uint8_t* p = image.Pixel(c, r);
      const char ch = l.rows[r][c];
      if (ch == '#') {
        p[0] = p[1] = p[2] = 40;
        p[3] = 255;
      } else if (ch == '+') {
        p[0] = p[1] = p[2] = 200;
        p[3] = 255;
      } else {
        p[0] = p[1] = p[2] = p[3] = 0;
      }
    }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // With more or fewer than one argument arg stays empty, which skips the two options and ends in
  // the usage error with exit code 2.
  const std::string arg = argc == 2 ? argv[1] : "";
  if (arg == "--help" || arg == "-h") {
    std::cout << "Usage: maze_levels OUTPUT_FOLDER\n"
                 "Draws the bomb maze's level textures and their list (levels.json) into\n"
                 "OUTPUT_FOLDER (assets/bomb_maze).\n"
                 "  --version  print the version and exit\n"
                 "  --help     print this text and exit\n";
    return 0;
  }
  if (arg == "--version") {
    std::cout << "maze_levels " << PARTY_VERSION << "\n";
    return 0;
  }
  // A leading '-' is taken for an unknown option, so a mistyped flag does not create a folder of
  // that name.
  if (argc != 2 || arg.empty() || arg[0] == '-') {
    std::cerr << "usage: maze_levels OUTPUT_FOLDER (see --help)\n";
    return 2;
  }
  const std::filesystem::path folder = arg;
  std::filesystem::create_directories(folder);
  std::string small, large;
  for (Layout& l : Layouts()) {
    // Checked before Resolve and Draw, which index 25 x 25 cells without looking at the sizes. One
    // wrong drawing ends the run.
    for (const std::string& row : l.rows)
      if (row.size() != kSize || l.rows.size() != kSize) {
        std::cerr << l.name << ": the drawing is not " << kSize << " x " << kSize << "\n";
        return 1;
      }
    const auto spawns = Resolve(l);
    std::string error;
    // A failed write stops the run before levels.json is written; textures saved earlier in the
    // loop stay on disk.
    if (!engine::WritePng(folder / l.file, Draw(l), &error)) {
      std::cerr << error << "\n";
      return 1;
    }
    // The JSON is put together as plain text with no escaping, so level names and file names must
    // not contain quotes or backslashes.
    std::string entry =
        "    {\"name\": \"" + l.name + "\", \"texture\": \"" + l.file + "\", \"spawns\": [";
    for (size_t i = 0; i < spawns.size(); ++i)
      entry += (i ? ", [" : "[") + std::to_string(spawns[i].first) + ", " +
               std::to_string(spawns[i].second) + "]";
    entry += "]}";
    std::string& group = l.small ? small : large;
    // The separator goes before an entry unless it is the first of its group, which leaves no
    // trailing comma.
    group += (group.empty() ? "" : ",\n") + entry;
    std::cout << l.name << ":\n";
    for (const std::string& row : l.rows) std::cout << "  " << row << "\n";
  }
  std::ofstream json(folder / "levels.json");
  json << "{\n  \"small\": [\n" << small << "\n  ],\n  \"large\": [\n" << large << "\n  ]\n}\n";
  // A stream that could not be opened is false here as well, so that also gives exit code 1.
  return json ? 0 : 1;
}
