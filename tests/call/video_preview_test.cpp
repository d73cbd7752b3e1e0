// The avatar video preview on the card-preview video stand-in.

#include <gtest/gtest.h>

#include <memory>

#include "call/player_picture_video_preview_keeper.h"
#include "call/raw_image_video_visual_preview.h"
#include "engine/app.h"
#include "engine/image.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/video_player.h"

namespace calltest {
namespace {

using game::RawImageVideoVisualPreview;

// Runs the video preview on an engine app that moves only when a test steps it, by a sixtieth of a
// second at a time. Make builds a canvas node holding a player, a raw image and the preview, and
// the tests then step the app and read the preview's state, draw count and output pixels. The
// clip's white left half and black right half let one row of pixels tell a plain copy from a
// mirrored one. Make has to come first, because Step only advances what is already in the app.
class VideoPreviewTest : public ::testing::Test {
 protected:
  // A preview of a clip whose picture is w by h: left half white, right half black.
  RawImageVideoVisualPreview& Make(int w, int h) {
    engine::App::Scope scope(app);
    engine::ui::Canvas& canvas = engine::ui::CreateCanvas(app, "Canvas");
    engine::ui::RectTransform& node = engine::ui::AddNode(canvas.GetObject(), "Picture");
    node.sizeDelta = {80, 60};
    auto clip = std::make_shared<engine::Image>(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = clip->Pixel(x, y);
        // With w = 64, columns 0 to 31 are white and 32 to 63 black.
        p[0] = p[1] = p[2] = x < w / 2 ? 255 : 0;
        p[3] = 255;
      }
    auto& player = node.GetObject().AddComponent<engine::VideoPlayer>();
    player.clip = clip;
    auto& raw = node.GetObject().AddComponent<engine::ui::RawImage>();
    // The node is inactive while the preview is added, so its player and raw image are set before
    // it first becomes active.
    node.GetObject().SetActive(false);
    auto& preview = node.GetObject().AddComponent<RawImageVideoVisualPreview>();
    preview.videoPlayer = &player;
    preview.rawImage = &raw;
    node.GetObject().SetActive(true);
    return preview;
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) app.Step(1.0 / 60);
  }
  engine::App app;
};

TEST_F(VideoPreviewTest, PlaysIntoASquareOutputOnceARealFrameArrives) {
  RawImageVideoVisualPreview& preview = Make(64, 32);
  EXPECT_TRUE(preview.IsPreviewStarting());
  Step(4);
  EXPECT_FALSE(preview.IsPreviewStarting());
  EXPECT_TRUE(preview.IsPreviewPlaying());
  ASSERT_TRUE(preview.OutputTexture());
  EXPECT_EQ(preview.OutputTexture()->Width(), 48);
  EXPECT_EQ(preview.rawImage->texture, preview.OutputTexture());
  // The 80 by 60 node ends up square on its shorter side.
  EXPECT_EQ(preview.rawImage->GetRectTransform()->sizeDelta, glm::vec2(60, 60));
  // Without a material the frame is copied as it is: white on the left, black on the right.
  const auto& px = preview.OutputTexture()->Data();
  EXPECT_EQ(px[0], 255);
  // Pixel 47 is the last of the first 48-pixel row, at four bytes a pixel.
  EXPECT_EQ(px[(47) * 4], 0);
  EXPECT_GT(preview.Draws(), 1);  // every frame
}

TEST_F(VideoPreviewTest, SmallFramesKeepTheStartWaitingAndADisableFreesTheTexture) {
  RawImageVideoVisualPreview& preview = Make(16, 16);
  Step(10);
  EXPECT_TRUE(preview.IsPreviewStarting());
  EXPECT_EQ(preview.Draws(), 0);
  // The output texture exists even though nothing has been drawn into it yet.
  ASSERT_TRUE(preview.OutputTexture());
  preview.GetObject().SetActive(false);
  EXPECT_FALSE(preview.IsPreviewStarting());
  EXPECT_FALSE(preview.OutputTexture());
  EXPECT_EQ(preview.rawImage->texture, nullptr);
}

TEST_F(VideoPreviewTest, ARefreshRateOf24RedrawsAboutEveryThirdFrame) {
  RawImageVideoVisualPreview& preview = Make(64, 64);
  preview.updateEveryFrame = false;
  // These steps get the start over with, so the count below covers steady playback only.
  Step(4);
  const int before = preview.Draws();
  Step(60);
  // One second at 24 a second gives at most 24 redraws; one on every third of the 60 frames gives
  // 20.
  EXPECT_GE(preview.Draws() - before, 18);
  EXPECT_LE(preview.Draws() - before, 24);
}

TEST_F(VideoPreviewTest, TheMaterialMirrorsAndTheKeeperDressesThePicture) {
  RawImageVideoVisualPreview& preview = Make(64, 64);
  game::VideoPreviewMaterial material;
  preview.preprocessMaterial = &material;
  preview.mirrorX = true;
  struct Picture : game::VideoPreviewPicture {
    bool hidden = false;
    int avatar = -1, outline = -1;
    void HideAvatarImage() override { hidden = true; }
    void SetAvatarIndex(int i) override { avatar = i; }
    void SetOutlineColorIndex(int i) override { outline = i; }
  } picture;
  auto& keeper = preview.GetObject().AddComponent<game::PlayerPictureVideoPreviewKeeper>();
  // Init dresses the picture at once: the checks below run before any step.
  keeper.Init(&picture, &preview, 3);
  EXPECT_TRUE(picture.hidden);
  EXPECT_EQ(picture.avatar, 3);
  EXPECT_EQ(picture.outline, 3);
  Step(5);
  const auto& px = preview.OutputTexture()->Data();
  EXPECT_EQ(px[0], 0);  // mirrored: black on the left
  EXPECT_EQ(px[47 * 4], 255);
  // Stopped from outside, the keeper starts it again.
  preview.Stop();
  Step(1);
  // Either state will do, since the restarted preview may still be waiting for its frame.
  EXPECT_TRUE(preview.IsPreviewStarting() || preview.IsPreviewPlaying());
}

}  // namespace
}  // namespace calltest
