/*
 * Creates the maze's UI tree in code and wires it to the running game; the work is done once, in
 * BuildMazeHud, and the components added here do the rest. Pointers go both ways: GameLogic
 * receives the widgets that the player controllers later update, while the input collector, cards,
 * strip and spectate panel receive the logic or camera they read. Those are raw pointers, so the
 * logic and the camera must outlive the canvas. Creation order matters, both for drawing and
 * because the button events must exist before the collector is given them.
 */
#include "games/bomb_maze/maze_hud.h"

#include <string>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "games/bomb_maze/animated_button.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/hud/player_name_indicator.h"
#include "games/bomb_maze/hud/player_status_ui.h"
#include "games/bomb_maze/hud/power_up_collect_indicator_ui.h"
#include "games/bomb_maze/hud/power_up_inventory_ui.h"
#include "games/bomb_maze/hud/spectate_ui.h"
#include "games/bomb_maze/hud/ui_manager.h"
#include "games/bomb_maze/input_collector.h"
#include "games/bomb_maze/static_follow_camera.h"
#include "ui/hud/button_press_events.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/menu/placeholder_widgets.h"

namespace game::Vadiduriz {

namespace P = Placeholder;

namespace {

// The card spacing in BuildMazeHud is worked out for this count, so changing it means changing the
// start and step of the row too.
constexpr int kCards = 8;

// Captions ignore raycasts, so a touch on the text reaches the button or panel behind it, and they
// don't wrap, so a long string stays on one line.
engine::ui::Text& Caption(engine::ui::RectTransform& node, const std::string& text, float size,
                          glm::vec4 color = P::kWhite) {
  engine::ui::Text& t = P::Label(node, text, size, color);
  t.bold = true;
  t.wrap = false;
  t.raycastTarget = false;
  return t;
}

// A round button whose bright face shows while it can be used; pressed through its hold
// events.
AnimatedButton& RoundButton(engine::SceneObject& parent, const char* name, const char* label,
                            glm::vec2 offset, float size, glm::vec4 color,
                            ButtonPressEvents*& events) {
  // A corner radius of half the size makes a circle. A size of 230 gives a disc of radius 115 and
  // a face 214 across, which leaves a dark rim 8 wide.
  engine::ui::RectTransform& node = P::Node(parent, name, {1, 0}, {size, size}, offset);
  engine::SceneObject& o = node.GetObject();
  P::Panel(node, {0.1f, 0.08f, 0.16f, 0.55f}, size / 2);
  auto& button = o.AddComponent<engine::ui::Button>();
  // Handed back through the reference parameter because the input collector needs the press
  // events, while the caller otherwise works with the returned AnimatedButton.
  events = &o.AddComponent<ButtonPressEvents>();
  engine::ui::RectTransform& face = P::Node(o, "Face", {0.5f, 0.5f}, {size - 16, size - 16});
  // The face takes no raycasts, so touches land on the outer node, which carries the Button and
  // the press events.
  P::Panel(face, color, (size - 16) / 2).raycastTarget = false;
  engine::ui::RectTransform& text = P::Node(o, "Label", {0.5f, 0.5f}, {size, 60}, {0, -4});
  Caption(text, label, 40);
  auto& animated = o.AddComponent<AnimatedButton>();
  animated.button = &button;
  // Only the bright face is given as the interactable image, so the dark disc and the label are
  // separate from it.
  animated.buttonInteractableImage = &face.GetObject();
  return animated;
}

// Makes one tile of the power-up strip and returns its object, so the strip can show or hide the
// whole tile. With a non-null `value` it also adds a number line and stores its Text there; null
// means the power-up has no number.
engine::SceneObject& Indicator(engine::SceneObject& parent, const char* name, float x,
                               glm::vec4 color, const char* symbol, engine::ui::Text** value) {
  engine::ui::RectTransform& node = P::Node(parent, name, {0, 0.5f}, {120, 120}, {x, 0});
  P::Panel(node, {0.06f, 0.05f, 0.12f, 0.6f}, 28);
  engine::ui::RectTransform& icon = P::Node(node.GetObject(), "Icon", {0.5f, 0.5f}, {84, 84});
  P::Panel(icon, color, 22).raycastTarget = false;
  engine::ui::RectTransform& sym = P::Node(node.GetObject(), "Symbol", {0.5f, 0.5f}, {110, 60});
  Caption(sym, symbol, 34);
  if (value) {
    engine::ui::RectTransform& v = P::Node(node.GetObject(), "Value", {0.5f, 0}, {120, 46}, {0, 0});
    *value = &Caption(v, "", 32, {1, 0.92f, 0.5f, 1});
  }
  return node.GetObject();
}

}  // namespace

// Call it when `camera.Cam` is already set, since its value is copied into the name labels here
// and not looked up again by this function.
void BuildMazeHud(engine::SceneObject& owner, GameLogic& logic, StaticFollowCamera& camera) {
  engine::SceneObject& canvasObject = owner.CreateChild("BombMazeCanvas");
  auto& rootRect = canvasObject.AddComponent<engine::ui::RectTransform>();
  auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
  // Under the shared HUD: the countdown, the game panel and the end screen cover it.
  canvas.sortingOrder = -1;
  auto& scaler = canvasObject.AddComponent<engine::ui::CanvasScaler>();
  scaler.uiScaleMode = engine::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1080, 1920};
  // A match of 1 scales by height alone: the layout stays 1920 units tall and its width follows
  // the screen's aspect.
  scaler.matchWidthOrHeight = 1;

  // Names first, so the controls draw over them.
  engine::ui::RectTransform& names = P::FullNode(canvasObject, "NameLabels");
  auto& labels = canvasObject.AddComponent<PlayerNameIndicatorManager>();
  labels.canvasRoot = &names;
  labels.logic = &logic;
  labels.uiCamera = camera.Cam;

  // The controls; hidden with the canvas part at the match's end.
  engine::ui::RectTransform& controls = P::FullNode(canvasObject, "GameCanvas");
  // The logic gets this node, not the whole canvas. The names, seat cards and spectate panel are
  // its siblings, so hiding it leaves them up, while the power-up strip below is its child and
  // goes with it.
  logic.gameCanvas = &controls.GetObject();
  auto& stick = engine::ui::OnScreenJoystick::Create(controls.GetObject(), 300);
  auto* stickRect = stick.GetObject().GetComponent<engine::ui::RectTransform>();
  // Equal anchors pin the stick to the lower left corner, so its position is a fixed offset at any
  // screen width.
  stickRect->anchorMin = stickRect->anchorMax = {0, 0};
  stickRect->SetAnchoredPosition({250, 300});
  ButtonPressEvents* bombEvents = nullptr;
  ButtonPressEvents* remoteEvents = nullptr;
  AnimatedButton& bomb = RoundButton(controls.GetObject(), "PlaceBombButton", "BOMB", {-200, 290},
                                     230, {0.95f, 0.42f, 0.16f, 1}, bombEvents);
  AnimatedButton& remote = RoundButton(controls.GetObject(), "RemoteDetonateButton", "BOOM",
                                       {-380, 520}, 170, {0.86f, 0.16f, 0.2f, 1}, remoteEvents);
  // Hidden from the start. The player controller only switches whether this button is
  // interactable, which doesn't show it.
  remote.GetObject().SetActive(false);
  engine::ui::RectTransform& count =
      P::Node(bomb.GetObject(), "BombCount", {1, 1}, {70, 70}, {-20, -20});
  P::Panel(count, {0.1f, 0.08f, 0.16f, 0.9f}, 35).raycastTarget = false;
  // The text must stay a direct child of the count disc: the player controller hides the disc at
  // zero bombs by deactivating the text's parent.
  engine::ui::RectTransform& countText = P::Node(count.GetObject(), "Text", {0.5f, 0.5f}, {70, 70});
  logic.bombCountText = &Caption(countText, "1", 40);
  logic.placeBombButton = &bomb;
  logic.remoteDetonateButton = &remote;
  auto& manager = controls.GetObject().AddComponent<UiManager>();
  manager.gameLogic = &logic;
  manager.joystick = &stick.GetObject();
  manager.bombButton = &bomb.GetObject();
  manager.remoteBombButton = &remote.GetObject();
  // Sits on the canvas object, so deactivating the controls node doesn't deactivate the collector.
  auto& collector = canvasObject.AddComponent<VadidurizInputCollector>();
  collector.joystick = &stick;
  collector.cameraController = &camera;
  collector.placeBombButtonEvents = bombEvents;
  collector.remoteExplodeButtonEvents = remoteEvents;
  collector.gameLogic = &logic;

  // The seat cards across the top, below the call button.
  engine::ui::RectTransform& row =
      P::Node(canvasObject, "PlayerStatus", {0.5f, 1}, {1040, 150}, {0, -470});
  auto& status = row.GetObject().AddComponent<UI::VadidurizPlayerStatusUI>();
  status.gameLogic = &logic;
  for (int i = 0; i < kCards; ++i) {
    // Centres run from -455 for card 0 to 455 for card 7. Cards 124 wide at steps of 130 leave
    // gaps of 6, and the outer edges at 517 fit the row's half width of 520.
    const float x = -455 + 130 * static_cast<float>(i);
    engine::ui::RectTransform& cardNode =
        P::Node(row.GetObject(), "Card" + std::to_string(i), {0.5f, 0.5f}, {124, 150}, {x, 0});
    auto& card = cardNode.GetObject().AddComponent<UI::PlayerStatusUIHandler>();
    P::Panel(cardNode, {0.06f, 0.05f, 0.12f, 0.55f}, 20);
    card.playerPictureUI = &CreatePlayerPicture(cardNode.GetObject(), "Picture", 86, {0, 18});
    engine::ui::RectTransform& name =
        P::Node(cardNode.GetObject(), "Name", {0.5f, 0}, {118, 40}, {0, 22});
    engine::ui::Text& nameText = Caption(name, "", 24);
    // A long name shrinks from 24 down to 12 to fit the card.
    nameText.autoSize = true;
    nameText.minSize = 12;
    nameText.maxSize = 24;
    // Markup typed into a nickname is shown as plain characters and can't restyle the card.
    nameText.richText = false;
    card.nicknameText = &nameText;
    engine::ui::RectTransform& dead =
        P::Node(cardNode.GetObject(), "Dead", {0.5f, 0.5f}, {124, 150});
    // The veil covers the whole card, so it must not take raycasts from what lies beneath.
    P::Panel(dead, {0.05f, 0.02f, 0.05f, 0.62f}, 20).raycastTarget = false;
    engine::ui::RectTransform& cross =
        P::Node(dead.GetObject(), "Cross", {0.5f, 0.5f}, {120, 110}, {0, 10});
    Caption(cross, "X", 96, {0.95f, 0.25f, 0.28f, 1});
    dead.GetObject().SetActive(false);
    card.deadIndicator = &dead.GetObject();
    // Cards start hidden, so a seat nobody fills shows nothing.
    cardNode.GetObject().SetActive(false);
    // Pushed in creation order, so the list index is also the card's place from the left.
    status.playerStatusUIs.push_back(&card);
  }

  // The local player's power-ups, under the cards.
  engine::ui::RectTransform& strip =
      P::Node(controls.GetObject(), "PowerUpInventory", {0, 1}, {700, 120}, {380, -620});
  auto& inventory = strip.GetObject().AddComponent<UI::LocalPlayerPowerUpInventoryUI>();
  // The same call fills both fields: the tile is returned and its number text is written through
  // the pointer. Tiles 120 wide at steps of 130 leave gaps of 10.
  inventory.bombCountPowerUpUI =
      &Indicator(strip.GetObject(), "BombCount", 60, PowerUpColor(VadidurizPowerUpType::ExtraBomb),
                 "B", &inventory.bombCountText);
  inventory.bombPowerUpUI =
      &Indicator(strip.GetObject(), "BombPower", 190, PowerUpColor(VadidurizPowerUpType::BombPower),
                 "P", &inventory.bombPowerText);
  inventory.remoteControlPowerUpUI =
      &Indicator(strip.GetObject(), "Remote", 320,
                 PowerUpColor(VadidurizPowerUpType::RemoteExplode), "R", nullptr);
  inventory.throwBombPowerUpUI = &Indicator(
      strip.GetObject(), "Kick", 450, PowerUpColor(VadidurizPowerUpType::PushBomb), "K", nullptr);
  inventory.shieldPowerUpUI =
      &Indicator(strip.GetObject(), "Shield", 580, PowerUpColor(VadidurizPowerUpType::Shield), "S",
                 &inventory.shieldDurationText);
  // The bomb count and power tiles stay visible because every player has those two values; these
  // three show only abilities that have to be gained.
  for (engine::SceneObject* o :
       {inventory.remoteControlPowerUpUI, inventory.throwBombPowerUpUI, inventory.shieldPowerUpUI})
    o->SetActive(false);
  logic.localPlayerPowerUpInventoryUI = &inventory;

  // Spectating, for a local player who is out.
  engine::ui::RectTransform& spectateRoot = P::FullNode(canvasObject, "Spectate");
  auto& spectate = spectateRoot.GetObject().AddComponent<UI::SpectateUI>();
  engine::ui::RectTransform& panel =
      P::Node(spectateRoot.GetObject(), "Panel", {0.5f, 0}, {900, 170}, {0, 260});
  P::Panel(panel, {0.06f, 0.05f, 0.12f, 0.7f}, 40);
  engine::ui::RectTransform& watching =
      P::Node(panel.GetObject(), "Watching", {0.5f, 1}, {500, 50}, {0, -34});
  Caption(watching, "Spectating", 32, {0.8f, 0.8f, 0.9f, 1});
  engine::ui::RectTransform& who =
      P::Node(panel.GetObject(), "Name", {0.5f, 0.5f}, {500, 70}, {0, -18});
  engine::ui::Text& whoText = Caption(who, "", 46);
  whoText.richText = false;
  whoText.autoSize = true;
  whoText.minSize = 20;
  whoText.maxSize = 46;
  engine::ui::Button& previous = P::LabelButton(panel.GetObject(), "Previous", "<", {0, 0.5f},
                                                {140, 130}, {90, 0}, P::kPurple, 64);
  // The lambda holds `spectate` by reference. The buttons are in the subtree of the object that
  // carries it, so they are torn down together.
  previous.onClick.Add(&spectate, [&spectate] { spectate.OnClickSpectatePreviousButton(); });
  engine::ui::Button& next = P::LabelButton(panel.GetObject(), "Next", ">", {1, 0.5f}, {140, 130},
                                            {-90, 0}, P::kPurple, 64);
  next.onClick.Add(&spectate, [&spectate] { spectate.OnClickSpectateNextButton(); });
  // The holder is the panel, not the object with the component, so hiding the panel leaves the
  // component active and able to show it again.
  spectate.spectateUIHolder = &panel.GetObject();
  spectate.cameraController = &camera;
  spectate.gameLogic = &logic;
  spectate.currentSpectatingPlayerNameText = &whoText;
  (void)rootRect;
}

}  // namespace game::Vadiduriz
