#pragma once

// A maze grid on its own App for the game's rules: drawn in characters (top row first: '#'
// wall, '+' crate, anything else floor), stepped on a virtual clock.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/image.h"
#include "engine/scene_object.h"
#include "games/bomb_maze/terrain_texture_manager.h"

namespace mazetest {

inline std::shared_ptr<engine::Image> DrawLevel(const std::vector<std::string>& rows) {
  const int h = static_cast<int>(rows.size());
  const int w = h ? static_cast<int>(rows[0].size()) : 0;
  auto image = std::make_shared<engine::Image>(w, h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      uint8_t* p = image->Pixel(c, r);
      const char ch = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
      const uint8_t v = ch == '#' ? 40 : ch == '+' ? 200 : 0;
      p[0] = p[1] = p[2] = v;
      p[3] = ch == '#' || ch == '+' ? 255 : 0;
    }
  return image;
}

class MazeFixture : public ::testing::Test {
 protected:
  MazeFixture() : scope_(app_) {}

  // A grid from the drawing, its low corner at `origin`.
  game::Vadiduriz::TerrainTextureManager& Grid(const std::vector<std::string>& rows,
                                               glm::vec3 origin = {0, 0, 0}) {
    engine::SceneObject& o = app_.CreateObject("Grid");
    o.GetTransform().localPosition = origin;
    auto& grid = o.AddComponent<game::Vadiduriz::TerrainTextureManager>();
    grid.height = static_cast<int>(rows.size());
    grid.width = grid.height ? static_cast<int>(rows[0].size()) : 0;
    grid.sourceMap = DrawLevel(rows);
    grid.InitLevel(nullptr);
    return grid;
  }

  void Step(double seconds) { app_.StepFor(seconds, 1.0 / 60.0); }

  engine::App app_;
  engine::App::Scope scope_;
};

}  // namespace mazetest
