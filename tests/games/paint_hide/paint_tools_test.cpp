// The paint tool box and the eyedropper without a network: the picked colour reaches the swatch
// and the brush, and the colour-picker control keeps its own.

#include <gtest/gtest.h>

#include <vector>

#include "engine/app.h"
#include "engine/render/screen_capture.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/color_picker.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "games/paint_hide/paint_event_manager.h"
#include "games/paint_hide/paint_tools.h"

namespace painttest {
namespace {

using namespace game::PaintAndSeek;

class PaintToolsTest : public ::testing::Test {
 protected:
  PaintToolsTest() {
    app.GetScreen().width = 400;
    app.GetScreen().height = 600;
    app.CreateObject("Hub").AddComponent<EventManager>();
    canvas = &engine::ui::CreateCanvas(app, "Canvas");
    engine::SceneObject& root = canvas->GetObject();
    auto& layer = engine::ui::AddNode(root, "Layer");
    layer.anchorMin = {0, 0};
    layer.anchorMax = {1, 1};
    auto& pickerRect = engine::ui::AddNode(layer.GetObject(), "Picker");
    pickerRect.anchorMin = pickerRect.anchorMax = {0, 0};
    pickerRect.sizeDelta = {40, 40};
    pickerRect.SetAnchoredPosition({50, 50});
    auto& sample = engine::ui::AddNode(pickerRect.GetObject(), "Sample");
    sample.sizeDelta = {10, 10};
    dropper = &root.AddComponent<DragScreenColorPicker>();
    dropper->pickerRect = &pickerRect;
    dropper->pickerParent = &layer;
    dropper->sampleRect = &sample;
    dropper->rootCanvas = canvas;
    dropper->colorPreview = &sample.GetObject().AddComponent<engine::ui::Image>();
    auto& swatch = engine::ui::AddNode(root, "Swatch");
    tools = &root.AddComponent<UI_PaintToolBox>();
    tools->colorImage = &swatch.GetObject().AddComponent<engine::ui::Image>();
    tools->dragScreenColorPicker = dropper;
    tools->colorPicker = &engine::ui::ColorPicker::Create(root, 200);
    EventManager::I()->OnNewColorSelected.Add(this, [this](glm::vec4 c) { brush.push_back(c); });
    Step();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app.Step(1.0 / 60);
  }
  // A drawn frame: the top half green, the bottom half blue (rows top to bottom).
  void DeliverFrame() {
    engine::Image frame(400, 600);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 400; ++x) {
        uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * 400 + x) * 4];
        p[0] = 0;
        p[1] = y < 300 ? 255 : 0;
        p[2] = y < 300 ? 0 : 255;
        p[3] = 255;
      }
    engine::ScreenCapture::Of(app).Deliver(std::move(frame));
  }

  engine::App app;
  engine::ui::Canvas* canvas = nullptr;
  DragScreenColorPicker* dropper = nullptr;
  UI_PaintToolBox* tools = nullptr;
  std::vector<glm::vec4> brush;
};

TEST_F(PaintToolsTest, TheEyedroppersColourGoesToTheSwatchAndTheBrush) {
  ASSERT_FALSE(brush.empty());
  EXPECT_EQ(brush.back(), UI_PaintToolBox::kStartColor);
  const glm::vec4 pickerShows = tools->colorPicker->CurrentColor();

  // A finger at y 260 (screen y runs up) samples 40 pixels above it: the green top half.
  dropper->BeginDrag({100, 260});
  EXPECT_FALSE(dropper->isPicking);
  DeliverFrame();
  Step(2);
  ASSERT_TRUE(dropper->isPicking);
  EXPECT_EQ(dropper->currentColor, glm::vec4(0, 1, 0, 1));
  // Down into the blue half, then lifted there.
  dropper->Drag({100, 200});
  EXPECT_EQ(dropper->currentColor, glm::vec4(0, 0, 1, 1));
  dropper->EndDrag({100, 200});
  EXPECT_FALSE(dropper->isPicking);

  EXPECT_EQ(tools->currentColor, glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(tools->colorImage->color, glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(brush.back(), glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(tools->colorPicker->CurrentColor(), pickerShows);
  EXPECT_EQ(dropper->colorPreview->color, glm::vec4(1));
}

TEST_F(PaintToolsTest, AFingerLiftedBeforeTheCaptureStillPicksOnce) {
  std::vector<glm::vec4> picked;
  dropper->onColorPicked.Add(this, [&](glm::vec4 c) { picked.push_back(c); });
  // Near the top edge: the sample point lies beyond the screen and reads the top row.
  dropper->BeginDrag({100, 590});
  dropper->EndDrag({100, 590});
  EXPECT_TRUE(picked.empty());
  DeliverFrame();
  Step(3);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(tools->colorImage->color, glm::vec4(0, 1, 0, 1));
}

}  // namespace
}  // namespace painttest
