#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/tween.h"
#include "games/draw_it/draw_it_types.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {
class PlayerPictureUI;
}

namespace game::DrawIt::UI {

// One row of the round ranking: place, medal, picture, nickname and score.
class DrawItRankingElementUI : public engine::Component {
 public:
  engine::ui::Text* rankText = nullptr;
  engine::ui::Text* nicknameText = nullptr;
  engine::ui::Text* scoreText = nullptr;
  PlayerPictureUI* avatarImage = nullptr;
  // Image i is the medal of place i + 1.
  std::vector<engine::ui::Image*> rankingImages;
  float openDuration = 0.22f;
  float hiddenScale = 0.75f;
  float overshoot = 1.15f;

  void Config(const DrawItRankingEntry* entry);
  void SetHiddenInstant();
  void PlayOpen();

 private:
  engine::Tween tween_;
};

}  // namespace game::DrawIt::UI
