#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace game {

// One App with a 1000 x 1000 screen and an overlay canvas named "Canvas".
class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    app.GetScreen().width = 1000;
    app.GetScreen().height = 1000;
    canvas = &engine::ui::CreateCanvas(app, "Canvas");
  }
  // A box with an image, placed from the bottom-left corner of its parent.
  engine::ui::RectTransform& Box(const char* name, float x, float y, float w, float h) {
    engine::ui::RectTransform& r = engine::ui::AddNode(canvas->GetObject(), name);
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.sizeDelta = {w, h};
    r.SetAnchoredPosition({x, y});
    r.GetObject().AddComponent<engine::ui::Image>();
    return r;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app.Step(1.0 / 60);
  }
  void StepSeconds(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) app.Step(1.0 / 60);
  }
  engine::App app;
  engine::ui::Canvas* canvas;
};

}  // namespace game
