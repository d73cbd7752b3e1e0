#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {
class SceneObject;
struct Sprite;
}  // namespace engine
namespace engine::ui {
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

// A row of pictures with captions that moves left for ever: a picture that leaves on the left
// joins the row again on the right.
class LoopingUIImageScroller : public engine::Component {
 public:
  struct ScrollItem {
    engine::ui::Image* image = nullptr;
    engine::ui::RectTransform* imageRect = nullptr;
    engine::ui::Text* label = nullptr;
    engine::ui::RectTransform* labelRect = nullptr;
  };

  std::vector<engine::ui::Image*> images;
  // Rebuild `images` from the direct children that carry an image, in child order.
  bool autoCollectChildImages = true;
  std::vector<engine::ui::Text*> labels;
  std::vector<std::string> labelTexts;
  float labelGapFromImage = 8;
  float labelXOffset = 0;
  float targetHeight = 300;
  float gap = 10;
  float yOffset = 0;
  // Canvas units per second, leftwards.
  float speed = 80;

  // Pairs in screen order.
  std::vector<ScrollItem> items;
  float lastGap = 0, lastYOffset = 0, lastTargetHeight = 0, lastLabelGapFromImage = 0,
        lastLabelXOffset = 0;

  // Collect, resize, write captions, arrange from x = 0.
  void Rebuild();

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void Collect();
  void Resize();
  void ApplyLabelTexts();
  void Arrange(float startX);
  void PlaceAt(ScrollItem& item, float x);
  void Recycle();
  void RememberLayout();
  bool LayoutChanged() const;
};

// A marquee under `parent` ("ImageScroller"): one picture ("Image<i>") and one caption
// ("Label<i>") per sprite, the captions from `captions`.
LoopingUIImageScroller& CreateImageScroller(
    engine::SceneObject& parent, const std::vector<std::shared_ptr<engine::Sprite>>& sprites,
    const std::vector<std::string>& captions);

}  // namespace game
