// The player picture: which sprite it shows, the call overlay from a call state (the icon's
// colour punches only when it changes), and the talking pulse's scale from the voice level.

#include <gtest/gtest.h>

#include <memory>

#include "call/player_picture_video_preview_keeper.h"
#include "call/raw_image_video_visual_preview.h"
#include "core/app/character_looks.h"
#include "engine/image.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/video_player.h"
#include "tests/ui/ui_fixture.h"
#include "ui/lobby/avatar_sprites.h"
#include "ui/lobby/player_picture_ui.h"

namespace game {
namespace {

class PlayerPictureTest : public UiFixture {
 protected:
  // The scope covers only the construction. A test that adds components of its own opens another
  // one.
  PlayerPictureTest() {
    engine::App::Scope scope(app);
    picture = &CreatePlayerPicture(canvas->GetObject(), "Picture", 100, {0, 0}, true);
  }
  // The punch is a tween registered on the icon's scene object, so any tween running on that
  // object counts.
  bool Punching() { return app.Tweens().IsTweening(&picture->callIcon->GetObject()); }
  PlayerPictureUI* picture = nullptr;
};

TEST_F(PlayerPictureTest, SpriteForBotsAndAvatars) {
  const auto& sprites = AvatarSprites(app);
  // Entry 0 is the bot's picture and the other eight belong to the avatars, which is why avatar 0
  // expects entry 1.
  ASSERT_EQ(sprites.size(), 9u);
  // Indices outside 0 to 7 still find a picture: 8 comes round to entry 1, and -3 gives entry 4,
  // the same as 3 would. The bot flag wins over the avatar index.
  const struct {
    int avatar;
    bool ai;
    size_t entry;
  } cases[] = {{0, false, 1}, {7, false, 8}, {3, true, 0}, {8, false, 1}, {-3, false, 4}};
  for (const auto& c : cases) {
    picture->ConfigCard(c.avatar, c.ai, false, 0);
    EXPECT_EQ(picture->playerPictureImage->sprite, sprites[c.entry]) << c.avatar << " " << c.ai;
  }
}

TEST_F(PlayerPictureTest, TheCallIconPunchesOnlyWhenItsColourChanges) {
  // The order of the steps matters, since each punch depends on the colour left by the step
  // before. Step 3 changes only the microphone and step 5 finds the icon already red, so neither
  // punches.
  const struct {
    CallPictureState state;
    bool icon, mic, punch;
    glm::vec4 color;
  } steps[] = {
      {{true, true, true, true, 0}, true, false, true, picture->green},
      {{true, true, true, true, 0}, true, false, false, picture->green},
      {{true, true, false, true, 0}, true, true, false, picture->green},  // microphone off
      {{true, false, false, true, 0}, true, false, true, picture->red},   // left the call
      {{false, false, false, false, 0}, true, false, false, picture->red},
  };
  for (const auto& s : steps) {
    // Stops a punch left from the previous step, so that Punching reports only what this
    // ApplyCallState started.
    app.Tweens().KillTarget(&picture->callIcon->GetObject());
    picture->ApplyCallState(s.state);
    EXPECT_EQ(picture->callIcon->GetObject().ActiveSelf(), s.icon);
    EXPECT_EQ(picture->micClosedImage->ActiveSelf(), s.mic);
    EXPECT_EQ(Punching(), s.punch);
    EXPECT_EQ(picture->callIcon->color, s.color);
  }
  // A bot shows no overlay at all.
  picture->ConfigCard(2, true, true, 0);
  // The same state showed the closed microphone in the third step above; now the bot flag alone
  // keeps it hidden.
  picture->ApplyCallState({true, true, false, true, 0});
  EXPECT_FALSE(picture->micClosedImage->ActiveSelf());
  EXPECT_FALSE(picture->voicePulseTarget->GetObject().ActiveSelf());
}

TEST_F(PlayerPictureTest, ThePulseGrowsAboveTheThreshold) {
  const struct {
    // Up to the threshold of 0.1 the scale rests at 0.6, then it jumps to 0.68 and rises evenly to
    // 0.7 at full level. Level 0.55 lies halfway between 0.1 and 1 and gives 0.69; levels above 1
    // stay at 0.7.
    float level, scale;
  } cases[] = {{0, 0.6f}, {0.1f, 0.6f}, {0.1001f, 0.68f}, {0.55f, 0.69f}, {1, 0.7f}, {3, 0.7f}};
  for (const auto& c : cases)
    EXPECT_NEAR(picture->TargetPulseScale(c.level), c.scale, 1e-3f) << c.level;
  // A threshold of 1 leaves no range between threshold and full level, so dividing by its width
  // would be a division by zero. The expected result is the lower end, 0.68.
  picture->threshold = 1;
  EXPECT_FLOAT_EQ(picture->TargetPulseScale(1.5f), 0.68f);
}

TEST_F(PlayerPictureTest, AVideoPreviewKeeperShowsItsClipInThePictureWithItsOutline) {
  engine::App::Scope scope(app);
  engine::ui::RectTransform& node = engine::ui::AddNode(picture->GetObject(), "Video");
  node.sizeDelta = {100, 100};
  auto& player = node.GetObject().AddComponent<engine::VideoPlayer>();
  player.clip = std::make_shared<engine::Image>(64, 64);
  auto& preview = node.GetObject().AddComponent<RawImageVideoVisualPreview>();
  preview.videoPlayer = &player;
  preview.rawImage = &node.GetObject().AddComponent<engine::ui::RawImage>();
  auto& keeper = node.GetObject().AddComponent<PlayerPictureVideoPreviewKeeper>();
  // The last argument is the avatar index. It ends up in the picture and also selects the outline
  // colour checked at the end.
  keeper.Init(picture, &preview, 3);
  Step(5);
  EXPECT_TRUE(preview.IsPreviewPlaying());
  EXPECT_FALSE(picture->playerPictureImage->IsEnabled());
  EXPECT_EQ(picture->avatarIndex, 3);
  // The call overlay sets the ring white; the keeper puts its colour back each frame.
  picture->ApplyCallState({false, false, false, false, 0});
  // One frame is enough, because the keeper writes the colour on every step and not just in Init.
  Step(1);
  EXPECT_EQ(picture->outlineImage->color, CharacterLookColorsOf(3).top);
}

}  // namespace
}  // namespace game
