/*
 * Scrolls a row of captioned pictures leftwards and moves each one that leaves on the left to the
 * right end. Enabling the component pairs images with labels, sizes them and lays them out from x
 * = 0. Each Update then shifts the row, lays it out again if a layout field was changed, and
 * recycles. `items` has to stay in screen order, since both the layout and the recycling go by its
 * first and last entries.
 */
#include "ui/menu/looping_ui_image_scroller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/app.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace game {

namespace {

// Equal within a few float steps of their size.
bool Approximately(float a, float b) {
  const float eps = std::numeric_limits<float>::epsilon();
  // The tolerance grows with the values: about 0.0003 at 300. The second term keeps it above zero
  // when both are near 0.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), eps * 8);
}

float Width(const LoopingUIImageScroller::ScrollItem& item) {
  return item.imageRect->sizeDelta.x;
}

float X(const LoopingUIImageScroller::ScrollItem& item) {
  return item.imageRect->AnchoredPosition().x;
}

// Pixel size of a sprite, from its texture region when it gives none.
glm::vec2 SpriteSize(const engine::Sprite& sprite) {
  if (sprite.size.x > 0 && sprite.size.y > 0) return sprite.size;
  if (!sprite.texture) return {0, 0};
  // uvRect.z and uvRect.w are the region's share of the texture: 0.25 of a 1024 pixel width gives
  // 256.
  return {sprite.texture->Width() * sprite.uvRect.z, sprite.texture->Height() * sprite.uvRect.w};
}

}  // namespace

void LoopingUIImageScroller::OnEnable() {
  Rebuild();
  // The remembered values start at 0, so without this the first Update would see a change and lay
  // the row out again.
  RememberLayout();
}

void LoopingUIImageScroller::Rebuild() {
  Collect();
  Resize();
  ApplyLabelTexts();
  Arrange(0);
}

void LoopingUIImageScroller::Collect() {
  items.clear();
  if (autoCollectChildImages) {
    // A list filled by hand is replaced here unless autoCollectChildImages is off.
    images.clear();
    for (auto& child : GetObject().Children())
      if (auto* image = child->GetComponent<engine::ui::Image>()) images.push_back(image);
  }
  // Images and labels pair up by index; a surplus on either side is left out, as is a pair with a
  // null member.
  const size_t count = std::min(images.size(), labels.size());
  for (size_t i = 0; i < count; ++i) {
    engine::ui::Image* image = images[i];
    engine::ui::Text* label = labels[i];
    if (!image || !label) continue;
    engine::ui::RectTransform* imageRect = image->GetRectTransform();
    engine::ui::RectTransform* labelRect = label->GetRectTransform();
    if (!imageRect || !labelRect) continue;
    // With anchor and pivot on the left edge, x is the picture's left side and x plus width its
    // right side. Arrange and Recycle both count on that.
    imageRect->anchorMin = imageRect->anchorMax = imageRect->pivot = {0, 0.5f};
    image->preserveAspect = true;
    labelRect->anchorMin = labelRect->anchorMax = {0, 0.5f};
    // The pivot at the top left makes the caption hang down from the point PlaceAt gives it.
    labelRect->pivot = {0, 1};
    label->alignment = engine::ui::TextAnchor::UpperLeft;
    items.push_back({image, imageRect, label, labelRect});
  }
}

void LoopingUIImageScroller::Resize() {
  for (ScrollItem& item : items) {
    if (!item.image->sprite) continue;
    glm::vec2 size = SpriteSize(*item.image->sprite);
    if (size.y <= 0) continue;
    // Keeps the sprite's proportions: 600 by 400 at a target height of 300 becomes 450 wide. Items
    // without a usable sprite size keep the size they had.
    item.imageRect->sizeDelta = {targetHeight * size.x / size.y, targetHeight};
  }
}

void LoopingUIImageScroller::ApplyLabelTexts() {
  for (size_t i = 0; i < items.size() && i < labelTexts.size(); ++i)
    items[i].label->text = labelTexts[i];
}

void LoopingUIImageScroller::Arrange(float startX) {
  float x = startX;
  for (ScrollItem& item : items) {
    PlaceAt(item, x);
    x += Width(item) + gap;
  }
}

void LoopingUIImageScroller::PlaceAt(ScrollItem& item, float x) {
  item.imageRect->SetAnchoredPosition({x, yOffset});
  // The picture is centred on yOffset, so half its height down is its lower edge. With the
  // defaults the caption's top is at 0 - 150 - 8 = -158.
  item.labelRect->SetAnchoredPosition(
      {x + labelXOffset, yOffset - targetHeight / 2 - labelGapFromImage});
}

void LoopingUIImageScroller::RememberLayout() {
  lastGap = gap;
  lastYOffset = yOffset;
  lastTargetHeight = targetHeight;
  lastLabelGapFromImage = labelGapFromImage;
  lastLabelXOffset = labelXOffset;
}

bool LoopingUIImageScroller::LayoutChanged() const {
  return !Approximately(gap, lastGap) || !Approximately(yOffset, lastYOffset) ||
         !Approximately(targetHeight, lastTargetHeight) ||
         !Approximately(labelGapFromImage, lastLabelGapFromImage) ||
         !Approximately(labelXOffset, lastLabelXOffset);
}

void LoopingUIImageScroller::Update() {
  if (items.empty()) return;
  const float dx = speed * GetApp().GetTime().deltaTime;
  for (ScrollItem& item : items) {
    item.imageRect->SetAnchoredPositionX(item.imageRect->AnchoredPosition().x - dx);
    item.labelRect->SetAnchoredPositionX(item.labelRect->AnchoredPosition().x - dx);
  }
  if (LayoutChanged()) {
    // Sizes come first because Arrange reads the widths. Starting from the front item's current x
    // keeps the row from jumping back to 0.
    Resize();
    Arrange(X(items.front()));
    RememberLayout();
  }
  Recycle();
}

void LoopingUIImageScroller::Recycle() {
  // Moves each item at most once per call, so a long frame cannot keep the loop going. A single
  // item has no other to be placed behind, so the loop does not run.
  for (size_t n = 0; n < items.size() && items.size() > 1; ++n) {
    // Taken by value because the erase below removes the original entry; the copied pointers still
    // move the same nodes.
    ScrollItem first = items.front();
    if (X(first) + Width(first) > 0) return;
    const ScrollItem& last = items.back();
    // With the last picture at x 900, 300 wide, and a gap of 10, the recycled one goes to 1210.
    PlaceAt(first, X(last) + Width(last) + gap);
    first.imageRect->SetAsLastSibling();
    first.labelRect->SetAsLastSibling();
    items.erase(items.begin());
    items.push_back(first);
  }
}

LoopingUIImageScroller& CreateImageScroller(
    engine::SceneObject& parent, const std::vector<std::shared_ptr<engine::Sprite>>& sprites,
    const std::vector<std::string>& captions) {
  using namespace engine::ui;
  RectTransform& root = AddNode(parent, "ImageScroller");
  // Stretches across the parent's width with the pivot on the left, so x = 0 is the parent's left
  // edge, the line Recycle tests against.
  root.anchorMin = {0, 0.5f};
  root.anchorMax = {1, 0.5f};
  root.pivot = {0, 0.5f};
  root.sizeDelta = {0, 400};
  // Built inactive so the first layout sees every picture and caption.
  root.GetObject().SetActive(false);
  auto& scroller = root.GetObject().AddComponent<LoopingUIImageScroller>();
  for (size_t i = 0; i < sprites.size(); ++i) {
    RectTransform& picture = AddNode(root.GetObject(), "Image" + std::to_string(i));
    Image& image = picture.GetObject().AddComponent<Image>();
    image.sprite = sprites[i];
    image.cornerRadius = 24;
    image.raycastTarget = false;
    RectTransform& caption = AddNode(root.GetObject(), "Label" + std::to_string(i));
    caption.sizeDelta = {320, 60};
    Text& text = caption.GetObject().AddComponent<Text>();
    text.fontSize = 34;
    text.color = {1, 1, 1, 1};
    text.raycastTarget = false;
    // Only the labels are listed here; the images are collected from the children when the node is
    // enabled.
    scroller.labels.push_back(&text);
  }
  scroller.labelTexts = captions;
  root.GetObject().SetActive(true);
  return scroller;
}

}  // namespace game
