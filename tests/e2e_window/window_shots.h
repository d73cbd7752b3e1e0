#pragma once

// Screenshots of a peer drawn into a window: capture the next frame into the artefact folder,
// and probe the region of a UI node on it.

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/image.h"
#include "engine/render/png.h"
#include "engine/ui/inspect.h"
#include "engine/window.h"
#include "tests/e2e_window/screen_probes.h"
#include "tests/support/x_server.h"

namespace testsupport {

// Draws one more frame (`frame` steps the peers), keeps it as `name` in the artefact folder.
inline std::optional<engine::Image> ShootFrame(engine::Window& window,
                                               const std::function<void()>& frame,
                                               const std::string& name) {
  window.RequestCapture();
  frame();
  std::optional<engine::Image> image = window.TakeCapture();
  EXPECT_TRUE(image) << "no frame was drawn";
  if (!image) return image;
  std::string error;
  EXPECT_TRUE(engine::WritePng(ArtefactDir() / name, *image, &error)) << error;
  return image;
}

// The middle of a node on `app`'s screen (`inset` of each side left out).
inline RegionStats NodeStats(engine::App& app, const engine::Image& image, const std::string& path,
                             float inset = 0.15f) {
  auto box = engine::ui::NodeScreenRect(app, path);
  EXPECT_TRUE(box) << path;
  if (!box) return {};
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  const float x0 = box->x + box->width * inset, x1 = box->x + box->width * (1 - inset);
  const float top = box->y + box->height * (1 - inset), bottom = box->y + box->height * inset;
  return Stats(image, x0 / w, 1 - top / h, x1 / w, 1 - bottom / h);
}

}  // namespace testsupport
