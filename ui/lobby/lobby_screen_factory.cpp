/*
 * Builds the lobby's node tree and hands its parts to the objects that drive it. LobbyUIController
 * gets the nodes, texts and buttons it shows, hides and fills in, UI_ToggleButton gets the parts
 * of the ready switch, and the returned Ui_Lobby gets the start and ready buttons. The start
 * button, the ready switch and the rate-us button share one place on the screen, so the controller
 * must show only the one that fits the role and the focused card. The room name and the lobby
 * block are left inactive for the controller to open.
 */
#include "core/app/game_data.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "services/rate_us_handler.h"
#include "ui/lobby/lobby_factories.h"
#include "ui/lobby/lobby_ui_controller.h"
#include "ui/lobby/lobby_widgets.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/lobby/ui_toggle_button.h"

namespace game {

namespace P = Placeholder;
namespace W = LobbyWidgets;

namespace {

// Size and position are shared by the three action buttons, so swapping one for another does not
// move anything on the screen.
constexpr glm::vec2 kActionSize{620, 150};
constexpr glm::vec2 kActionPosition{0, 330};

// The slide-or-tap ready switch: a pill whose knob travels from end to end.
UI_ToggleButton& BuildReadySwitch(engine::SceneObject& parent) {
  engine::ui::RectTransform& node =
      P::Node(parent, "ReadySwitch", {0.5f, 0}, kActionSize, kActionPosition);
  // A radius of half the height, 75, rounds the ends fully.
  engine::ui::Image& track = P::Panel(node, P::kWhite, kActionSize.y / 2);
  auto& button = node.GetObject().AddComponent<engine::ui::Button>();
  // The toggle holds the track image and its two colours, so the button's own transition is turned
  // off to leave that colour alone.
  button.transition = engine::ui::Selectable::Transition::None;
  auto& toggle = node.GetObject().AddComponent<UI_ToggleButton>();
  engine::ui::Text& label = W::TextAt(node.GetObject(), "Label", "Ready?", 60, {0.5f, 0.5f},
                                      {300, 110}, {0, 0}, P::kInk, true);
  // 150 - 24 = 126, which leaves a margin of 12 above and below the knob.
  const float knobSize = kActionSize.y - 24;
  engine::ui::RectTransform& knob =
      P::Node(node.GetObject(), "Knob", {0.5f, 0.5f}, {knobSize, knobSize});
  // The knob takes no raycasts, so a press on it reaches the track, where the button and the
  // toggle sit.
  P::Panel(knob, P::kPurple, knobSize / 2).raycastTarget = false;
  // A chevron on the knob points the way to slide.
  engine::ui::RectTransform& arrow = P::Node(knob.GetObject(), "Arrow", {0.5f, 0.5f}, {40, 40});
  engine::ui::Image& arrowBox = P::Panel(arrow, {0, 0, 0, 0}, 0);
  arrowBox.raycastTarget = false;
  engine::ui::RectTransform& upper =
      P::Node(arrow.GetObject(), "Upper", {0.5f, 0.5f}, {34, 10}, {0, 10});
  // The two bars tilt in opposite directions and meet at their right ends, so the chevron points
  // from the off end towards the on end.
  engine::ui::SetRotationZ(upper, -40);
  P::Panel(upper, P::kWhite, 5).raycastTarget = false;
  engine::ui::RectTransform& lower =
      P::Node(arrow.GetObject(), "Lower", {0.5f, 0.5f}, {34, 10}, {0, -10});
  engine::ui::SetRotationZ(lower, 40);
  P::Panel(lower, P::kWhite, 5).raycastTarget = false;

  toggle.button = &button;
  toggle.buttonImage = &track;
  toggle.buttonText = &label;
  toggle.knobRect = &knob;
  toggle.dragArea = &node;
  // Half the track minus half the knob minus the margin: 310 - 63 - 12 = 235. At either end the
  // knob's edge is then 12 short of the track's, the same margin as above and below.
  toggle.buttonMoveX = kActionSize.x / 2 - knobSize / 2 - 12;
  toggle.onColor = P::kGreen;
  toggle.offColor = P::kWhite;
  // Starts at the left end, which is the off side.
  knob.SetAnchoredPositionX(-toggle.buttonMoveX);
  return toggle;
}

// A little grid: the game asks for a theme or a level before it starts.
void SettingsIcon(engine::SceneObject& parent) {
  // i % 2 picks the column and i / 2 the row, so A and B are on top and C and D below. Centres 26
  // apart with cells of 22 leave a gap of 4.
  for (int i = 0; i < 4; ++i) {
    engine::ui::RectTransform& cell =
        P::Node(parent, i == 0 ? "A" : (i == 1 ? "B" : (i == 2 ? "C" : "D")), {0.5f, 0.5f},
                {22, 22}, {(i % 2 ? 13.0f : -13.0f), (i / 2 ? -13.0f : 13.0f)});
    P::Panel(cell, P::kWhite, 5).raycastTarget = false;
  }
}

}  // namespace

Ui_Lobby& CreateLobbyScreen(engine::SceneObject& parent, engine::ui::RectTransform* topSection) {
  engine::ui::RectTransform& root = P::FullNode(parent, "Lobby");
  engine::SceneObject& lobby = root.GetObject();
  // The controller gets a node of its own beside the blocks it hides. On one of those blocks, its
  // OnDisable would drop the phase subscription that has to open the lobby again.
  auto& controller = lobby.CreateChild("LobbyUIController").AddComponent<LobbyUIController>();
  controller.topSectionHolder = topSection;

  engine::ui::RectTransform& roomName = P::Node(lobby, "RoomName", {0.5f, 0}, {1000, 90}, {0, 515});
  engine::ui::Text& roomNameText = P::Label(roomName, "", 52, P::kWhite);
  roomNameText.bold = true;
  // A long host name stays on one line and shrinks from 52 down to 28 instead of wrapping.
  roomNameText.wrap = false;
  roomNameText.autoSize = true;
  roomNameText.minSize = 28;
  roomNameText.maxSize = 52;
  controller.roomNameObject = &roomName.GetObject();
  controller.roomNameText = &roomNameText;
  controller.normalRoomColor = P::kWhite;

  engine::ui::RectTransform& lobbyUI = P::FullNode(lobby, "LobbyUI");
  controller.lobbyUI = &lobbyUI.GetObject();
  engine::ui::RectTransform& gameActions = P::FullNode(lobbyUI.GetObject(), "GameActions");

  engine::ui::RectTransform& startHolder = P::Node(gameActions.GetObject(), "StartButtonHolder",
                                                   {0.5f, 0}, kActionSize, kActionPosition);
  engine::ui::Button& start = P::LabelButton(startHolder.GetObject(), "StartButton", "Start",
                                             {0.5f, 0.5f}, kActionSize, {0, 0}, P::kGreen, 64);
  // The handler holds a reference to the controller, so the button must not outlive it; both hang
  // under "Lobby".
  start.onClick.Add(&controller, [&controller] { controller.OnClickedStartGameButton(); });
  engine::ui::RectTransform& icon =
      P::Node(start.GetObject(), "LevelSelectionIcon", {1, 0.5f}, {60, 60}, {-70, 0});
  P::Panel(icon, {0, 0, 0, 0}, 0).raycastTarget = false;
  SettingsIcon(icon.GetObject());
  // Holder, button and icon are handed over separately because they follow different things: the
  // holder is shown to the host, the button is enabled by readiness, and the icon depends on
  // whether the focused game has settings.
  controller.startGameButtonHolder = &startHolder.GetObject();
  controller.startGameButton = &start;
  controller.startButtonLevelSelectionIcon = &icon.GetObject();

  UI_ToggleButton& ready = BuildReadySwitch(gameActions.GetObject());
  controller.playerReadyButtonHolder = &ready;

  engine::ui::RectTransform& rateUs = P::FullNode(lobbyUI.GetObject(), "RateUsActions");
  engine::ui::Button& rateUsButton =
      P::LabelButton(rateUs.GetObject(), "RateUsButton", "Rate us", {0.5f, 0}, kActionSize,
                     kActionPosition, P::kOrange, 56);
  // The handler is looked up at each press, and a press without one does nothing.
  rateUsButton.onClick.Add(&controller, [] {
    if (Others::RateUsHandler* review = Others::RateUsHandler::I()) review->OnClickRateUs();
  });
  // The game actions stay active within the lobby block, so they are what it shows until a card is
  // focused.
  rateUs.GetObject().SetActive(false);
  // One slot per card type used below, indexed by the enum's value. Both values must stay below 2,
  // and a further type with buttons needs a larger vector.
  controller.cardActionButtonsHolders.assign(2, nullptr);
  controller.cardActionButtonsHolders[static_cast<size_t>(ScrollCardType::Game)] =
      &gameActions.GetObject();
  controller.cardActionButtonsHolders[static_cast<size_t>(ScrollCardType::RateUs)] =
      &rateUs.GetObject();

  // The top edge is at 205 + 38 = 243 and the action buttons start at 330 - 75 = 255, so a refusal
  // never covers the button that caused it.
  engine::ui::RectTransform& error =
      P::Node(lobbyUI.GetObject(), "RequirementError", {0.5f, 0}, {900, 76}, {0, 205});
  P::Panel(error, P::kRed, 38).raycastTarget = false;
  engine::ui::Text& errorText = P::Label(error, "", 36, P::kWhite);
  errorText.bold = true;
  controller.gamePlayerRequirementErrorTextHolder = &error.GetObject();
  controller.gamePlayerRequirementErrorText = &errorText;

  // Closed until the app enters the lobby.
  roomName.GetObject().SetActive(false);
  lobbyUI.GetObject().SetActive(false);
  // The start button and the ready switch both begin hidden, since the role is not known here;
  // ShowLobbyDelayed later shows one of them.
  startHolder.GetObject().SetActive(false);
  ready.GetObject().SetActive(false);
  error.GetObject().SetActive(false);

  // The phase panel shares the controller's buttons; the party cards show names and ready marks.
  auto& panel = lobby.AddComponent<Ui_Lobby>();
  panel.startButton = &start;
  panel.readyButton = ready.button;
  panel.HideUi();
  return panel;
}

}  // namespace game
