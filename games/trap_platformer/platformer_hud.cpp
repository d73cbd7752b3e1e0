/*
 * Builds the platformer's screen in code: one canvas root under the owner, then name labels,
 * picture row, pages, in-game panel, banner and input collector. Each controller component is
 * wired by raw pointer to the nodes it works on, and the returned struct merely collects such
 * pointers without owning them. Page controllers live under "Pages" while their panels hang from
 * the root, so hiding a panel leaves its controller active. The touch buttons have to be built
 * before the input collector, which takes their press events last.
 */
#include "games/trap_platformer/platformer_hud.h"

#include <string>

#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "games/trap_platformer/gc_zivu_zazarave.h"
#include "games/trap_platformer/in_game_ui.h"
#include "games/trap_platformer/input_collector.h"
#include "games/trap_platformer/player_name_indicator.h"
#include "games/trap_platformer/top_pictures.h"
#include "games/trap_platformer/ui_pages.h"
#include "ui/hud/button_press_events.h"
#include "ui/lobby/invite_popup_animation_controller.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/menu/placeholder_widgets.h"

namespace game::ZivuZazarave {

namespace P = Placeholder;
using engine::SceneObject;
using engine::ui::RectTransform;

namespace {

constexpr glm::vec4 kControl{0.05f, 0.06f, 0.16f, 0.34f};
constexpr glm::vec4 kControlInk{1, 1, 1, 0.9f};
constexpr glm::vec4 kShade{0.05f, 0.05f, 0.12f, 0.62f};

// A round hold button of the touch controls with its symbol.
ButtonPressEvents& HoldButton(SceneObject& parent, const std::string& name, glm::vec2 anchor,
                              glm::vec2 offset, const std::string& symbol) {
  RectTransform& node = P::Node(parent, name, anchor, {250, 250}, offset);
  // 125 is half of the 250 side, which makes the square node round; the two sizes need changing
  // together.
  P::Panel(node, kControl, 125);
  RectTransform& label = P::FullNode(node.GetObject(), "Symbol");
  engine::ui::Text& text = P::Label(label, symbol, 110, kControlInk);
  text.bold = true;
  // The symbol covers the whole button, so it must let touches through to the panel, whose object
  // carries the press events.
  text.raycastTarget = false;
  auto& events = node.GetObject().AddComponent<ButtonPressEvents>();
  node.GetObject().AddComponent<ButtonScaleFeedback>();
  return events;
}

// Builds one picture in the row and hands its face, name, bursts and tick to the TopPlayerPicture,
// which is all the caller gets back.
TopPlayerPicture& MakeTopPicture(SceneObject& row) {
  RectTransform& node = P::Node(row, "TopPlayerPicture", {0.5f, 0.5f}, {120, 150});
  auto& element = node.GetObject().AddComponent<engine::ui::LayoutElement>();
  // Repeats the node's own 120 by 150, so a new size has to be set in both places.
  element.preferredWidth = 120;
  element.preferredHeight = 150;
  auto& picture = node.GetObject().AddComponent<TopPlayerPicture>();
  PlayerPictureUI& face = CreatePlayerPicture(node.GetObject(), "Picture", 84, {0, 18}, true);
  picture.playerPictureUI = &face;
  RectTransform& name = P::Node(node.GetObject(), "Name", {0.5f, 0}, {150, 36}, {0, 18});
  engine::ui::Text& nameText = P::Label(name, "", 28, P::kWhite);
  // Names come from players, so markup characters in them are shown as typed.
  nameText.richText = false;
  nameText.wrap = false;
  // With wrapping off, a long name shrinks from 28 down to 16 at the least instead of taking a
  // second line.
  nameText.autoSize = true;
  nameText.minSize = 16;
  nameText.maxSize = 28;
  nameText.bold = true;
  picture.playerNameText = &nameText;
  auto& burst = P::Node(node.GetObject(), "Burst", {0.5f, 0.5f}, {10, 10}, {0, 22})
                    .GetObject()
                    .AddComponent<UiDotBurst>();
  burst.distance = 80;
  picture.particleImages.push_back(&burst);
  auto& finish = P::Node(node.GetObject(), "FinishBurst", {0.5f, 0.5f}, {10, 10}, {0, 22})
                     .GetObject()
                     .AddComponent<UiDotBurst>();
  finish.count = 14;
  finish.distance = 110;
  picture.finishParticle = &finish;
  RectTransform& tick = P::Node(node.GetObject(), "FinishTick", {0.5f, 0.5f}, {52, 52}, {38, 60});
  P::Panel(tick, P::kGreen, 26).raycastTarget = false;
  RectTransform& mark = P::FullNode(tick.GetObject(), "Mark");
  P::Label(mark, "OK", 22, P::kWhite).bold = true;
  // The tick starts hidden; the pointer stored next lets the picture show it later.
  tick.GetObject().SetActive(false);
  picture.finishTick = &tick.GetObject();
  return picture;
}

// Builds one voter's card for the skip strip: a small picture with a green mark that starts hidden
// and is reached through readyIndicator.
PlayerAvatarReadyStateHandler& SkipCard(SceneObject& row, int i) {
  RectTransform& node = P::Node(row, "Card" + std::to_string(i), {0.5f, 0.5f}, {64, 90});
  auto& element = node.GetObject().AddComponent<engine::ui::LayoutElement>();
  element.preferredWidth = 64;
  element.preferredHeight = 90;
  auto& card = node.GetObject().AddComponent<PlayerAvatarReadyStateHandler>();
  card.playerPictureUI = &CreatePlayerPicture(node.GetObject(), "Picture", 60, {0, 0}, false);
  RectTransform& mark = P::Node(node.GetObject(), "Ready", {0.5f, 0.5f}, {34, 34}, {22, -26});
  P::Panel(mark, P::kGreen, 17).raycastTarget = false;
  P::Label(P::FullNode(mark.GetObject(), "Mark"), "OK", 14, P::kWhite).bold = true;
  card.readyIndicator = &mark.GetObject();
  mark.GetObject().SetActive(false);
  return card;
}

}  // namespace

PlatformerHud CreatePlatformerHud(SceneObject& owner, GC_ZivuZazarave& gc, engine::Camera& camera) {
  PlatformerHud hud;
  SceneObject& root = owner.CreateChild("PlatformerCanvas");
  root.AddComponent<RectTransform>();
  auto& canvas = root.AddComponent<engine::ui::Canvas>();
  // Under the app's own screens (the HUD bar, the settings popup).
  canvas.sortingOrder = -1;
  auto& scaler = root.AddComponent<engine::ui::CanvasScaler>();
  scaler.uiScaleMode = engine::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1080, 1920};
  scaler.matchWidthOrHeight = 1;

  // Name labels, under everything else.
  RectTransform& labels = P::FullNode(root, "NameLabels");
  auto& names = root.AddComponent<PlayerNameIndicatorManager>();
  names.canvasRoot = &labels;
  names.uiCamera = &camera;
  // Read once at build time, so gameLogic must already be set on the controller; this code passes
  // on no later change.
  names.logic = gc.gameLogic;
  hud.names = &names;

  // The row of player pictures.
  RectTransform& row = P::Node(root, "TopPictures", {0.5f, 1}, {1040, 150}, {0, -425});
  RectTransform& rowPlate = P::Node(root, "TopPicturesPlate", {0.5f, 1}, {1040, 150}, {0, -425});
  P::Panel(rowPlate, kShade, 40).raycastTarget = false;
  // The plate was created after the row and would be drawn over the pictures; taking the row's
  // sibling index puts it behind them.
  rowPlate.SetSiblingIndex(row.GetSiblingIndex());
  auto& layout = row.GetObject().AddComponent<engine::ui::HorizontalLayoutGroup>();
  layout.childAlignment = engine::ui::TextAnchor::MiddleCenter;
  // Eight pictures fit: 8 * 120 plus 7 gaps of 8 is 1016 of the row's 1040.
  layout.spacing = 8;
  layout.childControlWidth = layout.childControlHeight = false;
  layout.childForceExpandWidth = layout.childForceExpandHeight = false;
  auto& pictures = root.AddComponent<TopPicturesManager>();
  pictures.gl = gc.gameLogic;
  pictures.topPictureHolder = &row.GetObject();
  // A builder function, not a finished object: no picture is made here, so the row starts empty.
  pictures.pictureTemplate = MakeTopPicture;
  hud.topPictures = &pictures;

  // Pages.
  SceneObject& pagesObject = root.CreateChild("Pages");
  auto& pages = pagesObject.AddComponent<UIManager>();
  pages.gameController = &gc;
  hud.pages = &pages;
  // Gets no panel here and is not part of the returned struct; it is reached through the page list
  // filled in below.
  auto& selection = pagesObject.CreateChild("LevelSelectionUI").AddComponent<LevelSelectionUI>();

  // In game: the level label, the touch controls, the skip vote.
  auto& inGame = pagesObject.CreateChild("InGameUI").AddComponent<InGameUI>();
  inGame.GCZivuZazarave = &gc;
  RectTransform& holder = P::FullNode(root, "InGamePanel");
  inGame.holder = &holder.GetObject();
  // Between the call button and the game panel's buttons.
  RectTransform& level = P::Node(holder.GetObject(), "LevelText", {0, 1}, {220, 70}, {300, -240});
  P::Panel(level, kShade, 35).raycastTarget = false;
  inGame.levelText = &P::Label(P::FullNode(level.GetObject(), "Text"), "Level 1", 40, P::kWhite);
  inGame.levelText->bold = true;
  RectTransform& buttons = P::FullNode(holder.GetObject(), "InputButtons");
  inGame.inputButtons = &buttons.GetObject();
  // Left and Right have centres 280 apart and are 250 wide, which leaves a gap of 30 between them.
  hud.left = &HoldButton(buttons.GetObject(), "Left", {0, 0}, {175, 190}, "<");
  hud.right = &HoldButton(buttons.GetObject(), "Right", {0, 0}, {455, 190}, ">");
  hud.jump = &HoldButton(buttons.GetObject(), "Jump", {1, 0}, {-190, 210}, "^");

  // A strip just above the touch controls, over as little of the level as it can.
  RectTransform& skip = P::Node(holder.GetObject(), "SkipLevel", {0.5f, 0}, {940, 200}, {0, 445});
  P::Panel(skip, kShade, 32);
  inGame.skipLevelHolder = &skip.GetObject();
  RectTransform& title = P::Node(skip.GetObject(), "Title", {0.5f, 1}, {900, 50}, {0, -32});
  P::Label(title, "Too hard? Vote to skip this level", 34, P::kWhite).bold = true;
  // The voters on the left, the button on the right.
  RectTransform& cards = P::Node(skip.GetObject(), "Cards", {0, 0.5f}, {560, 100}, {300, -28});
  auto& cardLayout = cards.GetObject().AddComponent<engine::ui::HorizontalLayoutGroup>();
  cardLayout.childAlignment = engine::ui::TextAnchor::MiddleCenter;
  cardLayout.spacing = 4;
  cardLayout.childControlWidth = cardLayout.childControlHeight = false;
  cardLayout.childForceExpandWidth = cardLayout.childForceExpandHeight = false;
  // Eight cards of 64 with 7 gaps of 4 take 540 of the holder's 560; a ninth would need 608 and
  // overflow it.
  for (int i = 0; i < 8; ++i)
    inGame.skipLevelPlayerCards.push_back(&SkipCard(cards.GetObject(), i));
  engine::ui::Button& skipButton =
      P::LabelButton(skip.GetObject(), "SkipButton", "Skip Level", {1, 0.5f}, {300, 90},
                     {-175, -28}, P::kOrange, 38);
  // The capture refers to the InGameUI component itself, not to a local, so it outlives this
  // function but must not outlive that component.
  skipButton.onClick.Add([&inGame] { inGame.OnClickedSkipLevelButton(); });
  inGame.skipLevelButton = &skipButton.GetObject();
  // Same anchor, size and offset as the skip button, so the text can take the button's place once
  // a vote is cast. Moving one means moving the other.
  RectTransform& voted = P::Node(skip.GetObject(), "Voted", {1, 0.5f}, {300, 90}, {-175, -28});
  P::Label(voted, "Voted to skip", 36, P::kGreen).bold = true;
  inGame.onSkippedIndicator = &voted.GetObject();
  voted.GetObject().SetActive(false);
  // Hidden on its own as well as through the holder, so showing the in-game panel does not bring
  // up the vote with it.
  skip.GetObject().SetActive(false);
  holder.GetObject().SetActive(false);
  hud.inGame = &inGame;

  // End: the next-level banner.
  auto& end = pagesObject.CreateChild("EndGameUI").AddComponent<EndGameUI>();
  end.gameController = &gc;
  RectTransform& banner = P::Node(root, "NextLevelBanner", {0.5f, 0.5f}, {720, 200}, {0, 120});
  P::Panel(banner, P::kPurple, 48);
  P::Label(P::FullNode(banner.GetObject(), "Text"), "Next Level!", 84, P::kWhite).bold = true;
  auto& anim = banner.GetObject().AddComponent<NextLevelAnimUI>();
  // The animation component sits on the very banner it is given as holder, so hiding the banner
  // deactivates the component's own object too.
  anim.holder = &banner.GetObject();
  banner.GetObject().SetActive(false);
  end.anim = &anim;
  hud.end = &end;
  // Filled once all three controllers exist, in the order selection, in-game, end.
  pages.GameUIControllers = {&selection, &inGame, &end};

  auto& input = root.AddComponent<InputCollector>();
  input.gameController = &gc;
  // The collector shares the press events also returned in the struct, so both refer to the same
  // three buttons.
  input.goLeftButtonPressEvents = hud.left;
  input.goRightButtonPressEvents = hud.right;
  input.jumpButtonPressEvents = hud.jump;
  hud.input = &input;
  return hud;
}

}  // namespace game::ZivuZazarave
