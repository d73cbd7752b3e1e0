/*
 * Builds the node tree of the game carousel in code and wires its components to each other.
 * CreateGameCardsCarousel adds the controller and scroll to an inactive root, then creates one
 * card per catalogue game, an invisible drag surface, the dots and a hint hand, and activates the
 * root last. Pointer input on the drag surface goes to the scroll, while the cards' own graphics
 * ignore raycasts. The card list must be filled before activation, because the dots take their
 * number from it when they wake.
 */
#include "ui/menu/game_cards_factory.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/app/game_catalogue.h"
#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/image.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/typewriter.h"
#include "engine/ui/ui_tweens.h"
#include "engine/video_player.h"
#include "ui/menu/game_card.h"
#include "ui/menu/game_cards_carousel_dots.h"
#include "ui/menu/game_cards_scroll.h"
#include "ui/menu/game_cards_ui_controller.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::ui::AddNode;
using engine::ui::RectTransform;

constexpr glm::vec2 kCardSize{620, 900};
constexpr float kCardsY = 140;  // a little above the middle of the screen
constexpr glm::vec2 kPictureSize{kCardPictureWidth, kCardPictureHeight};
constexpr float kPictureY = 110;

// Sways the hint hand left and right while it is shown.
class HintHandMotion : public engine::Component {
 public:
  // The hand swings this far to either side of x = 0; with halfPeriod at 0.9, a full swing there
  // and back takes 1.8 seconds.
  float amplitude = 150;
  float halfPeriod = 0.9f;

 protected:
  void OnEnable() override {
    auto* rect = engine::ui::RectOf(GetObject());
    if (!rect) return;
    // The tween runs from wherever the hand is, so it is first put at the right end; from there
    // the yoyo loop swings evenly around 0.
    rect->SetAnchoredPositionX(amplitude);
    motion_ = engine::ui::TweenAnchorPosX(*rect, -amplitude, halfPeriod)
                  .SetEase(engine::Ease::InOutSine)
                  .SetLoops(-1, engine::LoopType::Yoyo);
  }
  // Hiding the hand stops the endless tween; showing it again starts a fresh swing from the right
  // end.
  void OnDisable() override {
    if (motion_) motion_.Kill();
    motion_ = {};
  }

 private:
  engine::Tween motion_;
};

// Writes nothing when Pixel returns null for the position.
void Put(engine::Image& image, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (uint8_t* p = image.Pixel(x, y)) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
  }
}

// A pointing hand: a round palm with a raised finger, white with a dark rim.
std::shared_ptr<engine::Sprite> MakeHandSprite() {
  const int n = 96;
  engine::Image image(n, n);
  // Signed distance to the hand's outline: negative inside, positive outside. Each capsule is a
  // thick line with round ends, and the smallest of the three distances joins them into one shape.
  auto inside = [](float x, float y) {
    auto capsule = [&](float ax, float ay, float bx, float by, float radius) {
      float vx = bx - ax, vy = by - ay;
      // Position of the nearest point along the segment, clamped to 0..1 so that points past an
      // end measure to that end, which rounds it. The segment must have a length, or this divides
      // by zero.
      float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
      float dx = x - (ax + vx * t), dy = y - (ay + vy * t);
      return std::sqrt(dx * dx + dy * dy) - radius;
    };
    float palm = capsule(36, 66, 62, 66, 20);
    float finger = capsule(40, 16, 40, 56, 9);
    float thumb = capsule(22, 58, 12, 46, 7);
    return std::min({palm, finger, thumb});
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float d = inside(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      // The outer 3 pixels form the rim. On the finger, whose axis is x = 40 and radius 9, a
      // sample at x = 40.5 gives 0.5 - 9 = -8.5 and is white, while x = 47.5 gives -1.5 and is
      // dark.
      if (d < -3)
        Put(image, x, y, 255, 255, 255, 255);
      else if (d < 0)
        Put(image, x, y, 40, 40, 60, 255);
    }
  return engine::Sprite::FromTexture(engine::Texture::FromImage(image));
}

engine::ui::Image& AddImage(SceneObject& parent, const std::string& name, glm::vec2 size,
                            glm::vec2 position, glm::vec4 color, float radius = 0) {
  RectTransform& r = AddNode(parent, name);
  r.sizeDelta = size;
  r.SetAnchoredPosition(position);
  auto& image = r.GetObject().AddComponent<engine::ui::Image>();
  image.color = color;
  image.cornerRadius = radius;
  // Keeps decorative graphics from taking the pointer, which is meant for DragArea.
  image.raycastTarget = false;
  return image;
}

engine::ui::Text& AddText(SceneObject& parent, const std::string& name, glm::vec2 size,
                          float fontSize, bool bold, glm::vec4 color) {
  RectTransform& r = AddNode(parent, name);
  r.sizeDelta = size;
  auto& text = r.GetObject().AddComponent<engine::ui::Text>();
  text.fontSize = fontSize;
  text.bold = bold;
  text.color = color;
  text.alignment = engine::ui::TextAnchor::MiddleCenter;
  text.wrap = false;
  text.raycastTarget = false;
  return text;
}

GameCard& BuildCard(SceneObject& cards, int index) {
  RectTransform& root = AddNode(cards, "Card" + std::to_string(index));
  root.sizeDelta = kCardSize;
  SceneObject& o = root.GetObject();

  // The frame is 28 units larger than the card, so 14 show on each side. Its alpha starts at 0;
  // GameCardSelectionLook fades it in on selection.
  auto& frame = AddImage(o, "Frame", kCardSize + glm::vec2(28), {0, 0}, {1, 0.82f, 0.3f, 0}, 54);
  AddImage(o, "Panel", kCardSize, {0, 0}, {0.13f, 0.14f, 0.22f, 1}, 44);

  RectTransform& video = AddNode(o, "Video");
  video.sizeDelta = kPictureSize;
  video.SetAnchoredPosition({0, kPictureY});
  auto& raw = video.GetObject().AddComponent<engine::ui::RawImage>();
  raw.raycastTarget = false;
  auto& player = video.GetObject().AddComponent<engine::VideoPlayer>();
  // The player writes into this texture and the RawImage below shows it, so both must hold the
  // same object.
  player.targetTexture = std::make_shared<engine::Texture>(140, 150);
  raw.texture = player.targetTexture;

  auto& picture = AddImage(o, "Picture", kPictureSize, {0, kPictureY}, {1, 1, 1, 1}, 32);
  auto& name = AddText(o, "Name", {580, 80}, 56, true, {1, 1, 1, 1});
  auto& players = AddText(o, "Players", {580, 56}, 36, false, {0.75f, 0.78f, 0.9f, 1});
  auto& locked = AddImage(o, "Locked", {120, 120}, {0, kPictureY}, {0, 0, 0, 0.6f}, 60);
  locked.GetObject().SetActive(false);

  auto& anim = o.AddComponent<engine::Animator>();
  // The look and the card share one animator: the look reads the "Open" bool from it to drive the
  // frame.
  auto& look = o.AddComponent<GameCardSelectionLook>();
  look.anim = &anim;
  look.frame = &frame;

  auto& card = o.AddComponent<GameCard>();
  card.gm = GameManager::I();
  card.gameNameText = &name;
  card.playerCountText = &players;
  card.gameImage = &picture;
  card.anim = &anim;
  card.player = &player;
  card.gameNameTypeWriter = &name.GetObject().AddComponent<engine::ui::Typewriter>();
  card.gamePlayerAmountTypeWriter = &players.GetObject().AddComponent<engine::ui::Typewriter>();
  // The text nodes are not placed here; the card is given their resting positions instead.
  card.gameNameNormalPos = {0, -260};
  card.playerCountTextNormalPos = {0, -340};
  card.lockedGameIndicator = &locked.GetObject();
  return card;
}

}  // namespace

GameCardsUIController& CreateGameCardsCarousel(engine::SceneObject& parent) {
  RectTransform& root = AddNode(parent, "GameCards");
  root.FillParent();
  SceneObject& rootObject = root.GetObject();
  // Built inactive so every reference is wired before the creation hooks run.
  rootObject.SetActive(false);
  auto& controller = rootObject.AddComponent<GameCardsUIController>();
  auto& scroll = rootObject.AddComponent<GameCardsScroll>();
  controller.gameCardsScroll = &scroll;

  RectTransform& holder = AddNode(rootObject, "Holder");
  holder.FillParent();
  controller.gameCardsUIHolder = &holder.GetObject();

  RectTransform& cards = AddNode(holder.GetObject(), "Cards");
  cards.sizeDelta = {0, 0};
  cards.SetAnchoredPosition({0, kCardsY});
  // Without a ResourcesManager the carousel is built with no cards.
  const int count = ResourcesManager::I() ? ResourcesManager::I()->GameCount() : 0;
  for (int i = 0; i < count; ++i) controller.GameCards.push_back(&BuildCard(cards.GetObject(), i));

  RectTransform& drag = AddNode(holder.GetObject(), "DragArea");
  // Stretched between the left and right anchors, so a width delta of 0 means full parent width;
  // the height is 900 + 100 = 1000.
  drag.anchorMin = {0, 0.5f};
  drag.anchorMax = {1, 0.5f};
  drag.sizeDelta = {0, kCardSize.y + 100};
  drag.SetAnchoredPosition({0, kCardsY});
  auto& hit = drag.GetObject().AddComponent<engine::ui::Image>();
  // Fully transparent, yet its raycastTarget is left at the default, unlike the other graphics
  // built here.
  hit.color = {0, 0, 0, 0};
  auto& pointer = drag.GetObject().AddComponent<engine::ui::PointerEvents>();
  auto& dragEvents = drag.GetObject().AddComponent<engine::ui::DragEvents>();
  dragEvents.useDragThreshold = false;
  // The callbacks hold a reference to the scroll, which sits on the root above this node, so the
  // scroll must not be removed while the drag area remains.
  pointer.onDown.Add([&scroll](engine::ui::PointerEventData& e) { scroll.OnPointerDown(e); });
  pointer.onUp.Add([&scroll](engine::ui::PointerEventData& e) { scroll.OnPointerUp(e); });
  dragEvents.onDrag.Add([&scroll](engine::ui::PointerEventData& e) { scroll.OnDrag(e); });

  RectTransform& viewport = AddNode(holder.GetObject(), "Dots");
  // 140 - 450 - 70 = -380, which is 70 units below the cards' lower edge.
  viewport.SetAnchoredPosition({0, kCardsY - kCardSize.y / 2 - 70});
  // Dot sizes are set in small units and enlarged here: a 7 unit dot covers 21.
  viewport.GetTransform().localScale = {3, 3, 1};
  viewport.GetObject().AddComponent<engine::ui::Image>().raycastTarget = false;
  viewport.GetObject().AddComponent<engine::ui::Mask>().showMaskGraphic = false;
  RectTransform& content = AddNode(viewport.GetObject(), "Content");
  auto& dots = viewport.GetObject().AddComponent<GameCardsCarouselDots>();
  dots.viewportRect = &viewport;
  dots.dotsContent = &content;
  dots.gameCardsUIController = &controller;
  // Reads dotSize at each call, so a rebuild after a size change makes dots of the new size with
  // matching round corners.
  dots.dotTemplate = [&dots](RectTransform& parentRow) -> RectTransform& {
    RectTransform& dot = AddNode(parentRow.GetObject(), "Dot");
    dot.sizeDelta = glm::vec2(dots.dotSize);
    auto& image = dot.GetObject().AddComponent<engine::ui::Image>();
    image.cornerRadius = dots.dotSize / 2;
    image.raycastTarget = false;
    return dot;
  };

  auto& hand =
      AddImage(holder.GetObject(), "HintHand", {150, 150}, {0, kCardsY - 150}, {1, 1, 1, 1});
  hand.sprite = MakeHandSprite();
  hand.GetObject().AddComponent<HintHandMotion>();
  // Hidden until the scroll's hint routine shows it, which also starts the sway.
  hand.GetObject().SetActive(false);
  scroll.scrollHintHandAnimation = &hand.GetObject().GetTransform();

  rootObject.SetActive(true);
  return controller;
}

}  // namespace game
