/*
 * Builds three interface trees in code: the main menu, the connecting overlay, and the back button
 * with its confirmation popup. Each builder creates nodes, adds components, registers click
 * handlers and then stores pointers to the parts in a controller, which can use them to show, hide
 * or change those parts later. Parts that are not wanted at first are left inactive once wired.
 * The handlers capture their controllers by reference, so a controller has to live for as long as
 * its buttons can be clicked.
 */
#include "ui/menu/main_menu_factory.h"

#include <string>

#include "core/app/game_data.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "services/rate_us_handler.h"
#include "ui/menu/back_button.h"
#include "ui/menu/loading_mark.h"
#include "ui/menu/menu_ui_bot_buttons.h"
#include "ui/menu/menu_ui_controller.h"
#include "ui/menu/network_connecting_ui.h"
#include "ui/menu/placeholder_widgets.h"

namespace game {

namespace P = Placeholder;

namespace {

constexpr glm::vec4 kGrey{0.55f, 0.56f, 0.64f, 1};
constexpr glm::vec4 kField{0.90f, 0.90f, 0.96f, 1};
constexpr glm::vec4 kOverlayCard{0.11f, 0.10f, 0.20f, 1};
// Less the 60 of padding on either side this leaves 740, the message width in
// CreateConnectingOverlay, so change them together.
constexpr float kOverlayCardWidth = 860;
// Room kept free on the right of the play-with-friends label for the close chevron.
constexpr float kChevronClearance = 110;

// A flat bar of `size` turned by `degrees`, centred at `offset`; it takes no touches.
engine::ui::Image& Bar(engine::SceneObject& parent, const std::string& name, glm::vec2 size,
                       glm::vec2 offset, float degrees, glm::vec4 color) {
  engine::ui::RectTransform& r = P::Node(parent, name, {0.5f, 0.5f}, size, offset);
  engine::ui::SetRotationZ(r, degrees);
  // Half the height as corner radius rounds the ends fully and turns a square bar into a disc: 26
  // by 26 gets radius 13.
  engine::ui::Image& image = P::Panel(r, color, size.y / 2);
  image.raycastTarget = false;
  return image;
}

// A chevron pointing down (turned 180 degrees it points up).
void Chevron(engine::SceneObject& parent, float length, glm::vec4 color) {
  const float thick = length * 0.28f;
  // The inner ends run slightly past the middle so that the bars overlap at the tip. For length 30
  // the centres are 9 from the middle and each bar reaches about 11.5 sideways, so it crosses by
  // about 2.5.
  Bar(parent, "Left", {length, thick}, {-length * 0.3f, 0}, -40, color);
  Bar(parent, "Right", {length, thick}, {length * 0.3f, 0}, 40, color);
}

// A dimmed full-screen node that swallows touches, with a centred card.
engine::SceneObject& ModalCard(engine::SceneObject& parent, const char* name, glm::vec2 size) {
  engine::ui::RectTransform& root = P::FullNode(parent, name);
  P::Panel(root, P::kDim, 0);
  // Callers find this node again by the name "Card" and use the result without a null test, so the
  // name must not change alone.
  engine::ui::RectTransform& card = P::Node(root.GetObject(), "Card", {0.5f, 0.5f}, size);
  P::Panel(card, P::kPanel, 36);
  // Returns the full-screen root, not the card, so that switching it off hides the dimming as
  // well.
  return root.GetObject();
}

// The join-by-code popup; fills in the controller's field and join button.
void BuildJoinPopup(engine::SceneObject& menuRoot, MenuUIController& controller) {
  engine::SceneObject& popup = ModalCard(menuRoot, "JoinPopup", {860, 620});
  engine::SceneObject& card = *popup.FindChild("Card");
  engine::ui::RectTransform& title = P::Node(card, "Title", {0.5f, 1}, {780, 90}, {0, -80});
  P::Label(title, "Enter room code", 54).bold = true;

  engine::ui::RectTransform& fieldNode =
      P::Node(card, "CodeField", {0.5f, 0.5f}, {560, 150}, {0, 40});
  P::Panel(fieldNode, kField, 28);
  engine::ui::RectTransform& placeholderNode = P::FullNode(fieldNode.GetObject(), "Placeholder");
  engine::ui::Text& placeholder = P::Label(placeholderNode, "ABCD1", 72, kGrey);
  engine::ui::RectTransform& textNode = P::FullNode(fieldNode.GetObject(), "Text");
  // Typed text: rich text stays off.
  engine::ui::Text& codeText = P::Label(textNode, "", 72);
  codeText.bold = true;
  // Keeps the code on one line in the field.
  codeText.wrap = false;
  auto& field = fieldNode.GetObject().AddComponent<engine::ui::InputField>();
  // The field works on two separate text nodes, one for what is typed and one for the sample shown
  // in its place, so both have to exist before this point.
  field.textComponent = &codeText;
  field.placeholder = &placeholder;
  field.onFocusSelectAll = false;

  engine::ui::Button& join =
      P::LabelButton(card, "JoinButton", "Join", {0.5f, 0}, {320, 110}, {180, 100}, P::kGreen);
  join.onClick.Add(&controller, [&controller] { controller.OnClickedJoinGameButton(); });
  engine::ui::Button& close =
      P::LabelButton(card, "CloseButton", "Close", {0.5f, 0}, {320, 110}, {-180, 100}, P::kRed);
  close.onClick.Add(&controller, [&controller] { controller.OnClickedCloseJoinGamePopUpButton(); });

  controller.joinGamePopUpUI = &popup;
  controller.JoinGameCodeInputField = &field;
  controller.joinButton = &join;
  // The button cannot be pressed until it is enabled through controller.joinButton.
  join.SetInteractable(false);
  popup.SetActive(false);
}

// The switch between the matchmaking and the play-with-friends button.
void BuildSwitch(engine::SceneObject& row, MenuUIBotButtons& bar) {
  engine::ui::RectTransform& node = P::Node(row, "Switch", {0.5f, 0.5f}, {120, 120}, {-290, 52});
  // A radius of 60 on a 120 square makes the switch round.
  engine::ui::Image& bg = P::Panel(node, bar.ourBlue, 60);
  auto& group = node.GetObject().AddComponent<engine::ui::CanvasGroup>();
  auto& button = node.GetObject().AddComponent<engine::ui::Button>();
  button.onClick.Add(&bar, [&bar] { bar.OnClickSwitchButton(); });

  // The globe: a ring with a band.
  engine::ui::RectTransform& world = P::Node(node.GetObject(), "WorldIcon", {0.5f, 0.5f}, {68, 68});
  engine::ui::Image& worldImage = P::Panel(world, P::kWhite, 34);
  // The icon leaves touches to the button underneath it.
  worldImage.raycastTarget = false;
  // A green disc of 48 on the white one of 68 leaves a white ring (68 - 48) / 2 = 10 wide, the
  // same as the thickness of the two bars that follow.
  Bar(world.GetObject(), "Inner", {48, 48}, {0, 0}, 0, bar.ourGreen);
  Bar(world.GetObject(), "Band", {68, 10}, {0, 0}, 0, P::kWhite);
  Bar(world.GetObject(), "Meridian", {68, 10}, {0, 0}, 90, P::kWhite);
  // The friends icon is the one shown at first, matching the matchmaking button that starts
  // visible: the switch shows the side it leads to.
  world.GetObject().SetActive(false);

  // Friends: two heads over two shoulders.
  engine::ui::RectTransform& friends =
      P::Node(node.GetObject(), "FriendsIcon", {0.5f, 0.5f}, {76, 68});
  // Fully transparent: it gives bar.friendsIcon an Image to point to, while the visible shape
  // comes from the four child bars.
  engine::ui::Image& friendsImage = P::Panel(friends, {0, 0, 0, 0}, 0);
  friendsImage.raycastTarget = false;
  Bar(friends.GetObject(), "HeadA", {26, 26}, {-16, 14}, 0, P::kWhite);
  Bar(friends.GetObject(), "HeadB", {26, 26}, {16, 14}, 0, P::kWhite);
  // At 34 wide and 16 either side of the middle the two bodies overlap by 2, so the shoulders
  // join, while the heads stay 6 apart.
  Bar(friends.GetObject(), "BodyA", {34, 22}, {-16, -18}, 0, P::kWhite);
  Bar(friends.GetObject(), "BodyB", {34, 22}, {16, -18}, 0, P::kWhite);

  bar.SwitchBg = &bg;
  bar.switchCanvasGroup = &group;
  bar.worldIcon = &worldImage;
  bar.friendsIcon = &friendsImage;
}

// The play-with-friends button that opens into the host / join panel.
void BuildFriendsPanel(engine::SceneObject& row, MenuUIController& controller,
                       MenuUIBotButtons& bar) {
  engine::ui::RectTransform& holder = P::FullNode(row, "PlayWithFriends");
  engine::ui::RectTransform& panel =
      P::Node(holder.GetObject(), "Panel", {0.5f, 0.5f}, MenuUIBotButtons::ClosedPanelSize,
              MenuUIBotButtons::ClosedPanelPosition);
  P::Panel(panel, bar.friendsClosedColor, 40);
  // The title and the host and join buttons exist in the closed state too, so the mask cuts off
  // whatever reaches beyond the panel's current size.
  panel.GetObject().AddComponent<engine::ui::Mask>();
  // The whole panel is the button that opens it, so anything inside that takes touches gets in its
  // way. That is why the inner controls start switched off.
  auto& open = panel.GetObject().AddComponent<engine::ui::Button>();
  open.onClick.Add(&bar, [&bar] { bar.OpenPlayWithFriends(); });
  // The label keeps clear of the close chevron in the panel's top-right corner.
  engine::ui::RectTransform& label = engine::ui::AddNode(panel.GetObject(), "Label");
  // The close button is 76 wide and centred 48 from the right edge, so it reaches 86 inwards. A
  // clearance of 110 leaves 24 between it and the label, equal to the left margin.
  label.FillParent({24, kChevronClearance, 0, 0});
  engine::ui::Text& labelText = P::Label(label, "Play with friends", 42, P::kWhite);
  labelText.bold = true;
  labelText.wrap = false;

  engine::ui::RectTransform& title =
      P::Node(panel.GetObject(), "Title", {0.5f, 1}, {560, 80}, {0, -56});
  engine::ui::Text& titleText = P::Label(title, "Join or host a room", 44);
  titleText.bold = true;
  // Hidden by alpha, not by deactivating the node, so it can be faded in along with the content.
  titleText.SetAlpha(0);

  engine::ui::RectTransform& content = P::FullNode(panel.GetObject(), "Content");
  auto& contentGroup = content.GetObject().AddComponent<engine::ui::CanvasGroup>();
  contentGroup.alpha = 0;
  // Zero alpha alone would leave the invisible host and join buttons clickable; these two flags
  // let touches through to the panel's own button.
  contentGroup.interactable = false;
  contentGroup.blocksRaycasts = false;
  engine::ui::Button& host = P::LabelButton(content.GetObject(), "HostButton", "Host", {0.5f, 0},
                                            {300, 120}, {-165, 86}, P::kBlue);
  host.onClick.Add(&controller, [&controller] { controller.OnClickedHostButton(); });
  engine::ui::Button& join = P::LabelButton(content.GetObject(), "JoinButton", "Join", {0.5f, 0},
                                            {300, 120}, {165, 86}, P::kPurple);
  join.onClick.Add(&controller, [&controller] { controller.OnClickedOpenJoinGamePopUpButton(); });

  engine::ui::RectTransform& close =
      P::Node(panel.GetObject(), "CloseButton", {1, 1}, {76, 76}, {-48, -48});
  auto& closeButton = close.GetObject().AddComponent<engine::ui::Button>();
  closeButton.onClick.Add(&bar, [&bar] { bar.ClosePlayWithFriend(); });
  // Closed is the starting state, so there is nothing to close yet.
  closeButton.SetInteractable(false);
  engine::ui::RectTransform& icon = P::Node(close.GetObject(), "Icon", {0.5f, 0.5f}, {64, 64});
  engine::ui::Image& iconImage = P::Panel(icon, {0, 0, 0, 0.12f}, 32);
  iconImage.raycastTarget = false;
  Chevron(icon.GetObject(), 30, P::kInk);
  // Turns the node that holds both bars, so the chevron points up as one piece and can be turned
  // again through friendsCloseImage.
  engine::ui::SetRotationZ(icon, 180);
  closeButton.targetGraphic = &iconImage;

  // The row starts with the matchmaking button showing and this panel hidden.
  holder.GetObject().SetActive(false);
  bar.playWithFriendButton = &holder.GetObject();
  bar.playWithFriendsRect = &panel;
  bar.playWithFriendsButton = &open;
  bar.playWithFriendsText = &labelText;
  bar.joinOrHostARoomText = &titleText;
  bar.friendsContentGroup = &contentGroup;
  bar.friendsCloseButton = &closeButton;
  bar.friendsCloseImage = &iconImage;
}

}  // namespace

MenuUIController& CreateMainMenu(engine::SceneObject& parent) {
  engine::ui::RectTransform& root = P::FullNode(parent, "MainMenu");
  engine::SceneObject& menu = root.GetObject();
  // Both controllers are created before any button, because the builders and click handlers below
  // take references to them.
  auto& controller = menu.AddComponent<MenuUIController>();
  auto& bar = menu.AddComponent<MenuUIBotButtons>();
  controller.menuUIBotButtons = &bar;

  // The bottom third of the portrait canvas.
  engine::ui::RectTransform& hostJoin = P::Node(menu, "HostJoin", {0.5f, 0}, {1080, 640}, {0, 320});
  controller.Host_JoinButtonHolder = &hostJoin.GetObject();

  // Two levels on purpose: GameActions is switched as a whole by card type, while JoinOrHost and
  // RejoinBlock inside it can be swapped for each other without touching that.
  engine::ui::RectTransform& gameActions = P::FullNode(hostJoin.GetObject(), "GameActions");
  engine::ui::RectTransform& joinOrHost = P::FullNode(gameActions.GetObject(), "JoinOrHost");
  bar.joinOrHostARoomHolder = &joinOrHost.GetObject();

  engine::ui::Button& single =
      P::LabelButton(joinOrHost.GetObject(), "SinglePlayerButton", "Play solo", {0.5f, 0.5f},
                     {640, 110}, {0, 180}, P::kOrange);
  single.onClick.Add(&controller, [&controller] { controller.OnClickedPlaySinglePlayerButton(); });

  engine::ui::RectTransform& row =
      P::Node(joinOrHost.GetObject(), "Row", {0.5f, 0.5f}, {760, 320}, {0, -80});
  BuildSwitch(row.GetObject(), bar);
  // Uses the closed size and position of the friends panel, so the two occupy the same place in
  // the row and the switch can exchange them.
  engine::ui::Button& find = P::LabelButton(row.GetObject(), "MatchmakingButton", "Find Match",
                                            {0.5f, 0.5f}, MenuUIBotButtons::ClosedPanelSize,
                                            MenuUIBotButtons::ClosedPanelPosition, P::kBlue, 48);
  find.onClick.Add(&controller, [&controller] { controller.OnClickedFindRoomButton(); });
  bar.matchmakingButton = &find.GetObject();
  BuildFriendsPanel(row.GetObject(), controller, bar);

  engine::ui::RectTransform& rejoin = P::FullNode(gameActions.GetObject(), "RejoinBlock");
  engine::ui::Button& rejoinButton =
      P::LabelButton(rejoin.GetObject(), "RejoinButton", "Rejoin last room", {0.5f, 0.5f},
                     {640, 136}, {0, -28}, P::kGreen, 48);
  rejoinButton.onClick.Add(&bar, [&bar] { bar.OnClickedRejoinButton(); });
  engine::ui::Button& closeRejoin = P::LabelButton(rejoin.GetObject(), "CloseRejoinButton", "X",
                                                   {0.5f, 0.5f}, {84, 84}, {330, 40}, P::kRed, 40);
  closeRejoin.onClick.Add(&bar, [&bar] { bar.OnClickedCloseRejoinButton(); });
  // Hidden at the start; the bar gets the pointer it needs to bring it up.
  rejoin.GetObject().SetActive(false);
  bar.jointLastSessionHolder = &rejoin.GetObject();

  engine::ui::RectTransform& rateUs = P::FullNode(hostJoin.GetObject(), "RateUsActions");
  engine::ui::Button& rateUsButton =
      P::LabelButton(rateUs.GetObject(), "RateUsButton", "Rate us", {0.5f, 0.5f}, {640, 136},
                     {0, -28}, P::kOrange, 48);
  rateUsButton.onClick.Add(&bar, [] {
    // Looked up at the time of the click, so the menu can be built before the handler exists;
    // without one the click does nothing.
    if (Others::RateUsHandler* review = Others::RateUsHandler::I()) review->OnClickRateUs();
  });
  rateUs.GetObject().SetActive(false);

  // Indexed by ScrollCardType, with null for a slot not filled in. A further card type needs a
  // larger count here, since operator[] does not check its range.
  bar.cardActionButtonsHolders.assign(2, nullptr);
  bar.cardActionButtonsHolders[static_cast<size_t>(ScrollCardType::Game)] =
      &gameActions.GetObject();
  bar.cardActionButtonsHolders[static_cast<size_t>(ScrollCardType::RateUs)] = &rateUs.GetObject();

  // Attached to the menu root and not to HostJoin, so its dimmed background covers the whole menu
  // and not just the bottom strip.
  BuildJoinPopup(menu, controller);
  return controller;
}

NetworkConnectingUI& CreateConnectingOverlay(engine::SceneObject& parent) {
  engine::ui::RectTransform& root = P::FullNode(parent, "ConnectingOverlay");
  engine::SceneObject& panel = root.GetObject();
  P::Panel(root, P::kDim, 0);
  auto& group = panel.AddComponent<engine::ui::CanvasGroup>();
  auto& animator = panel.AddComponent<engine::Animator>();

  // An opaque card that grows with what it shows: the mark, the message, the wait clock and
  // the cancel button, one under the other, so nothing behind shows through or is covered.
  engine::ui::RectTransform& card = P::Node(panel, "Card", {0.5f, 0.5f}, {kOverlayCardWidth, 0});
  P::Panel(card, kOverlayCard, 44);
  auto& column = card.GetObject().AddComponent<engine::ui::VerticalLayoutGroup>();
  column.padding = {60, 60, 64, 64};
  column.spacing = 32;
  column.childAlignment = engine::ui::TextAnchor::UpperCenter;
  // Without this the layout group would stretch the children over spare room instead of keeping
  // the sizes given by `sized`.
  column.childForceExpandWidth = column.childForceExpandHeight = false;
  card.GetObject().AddComponent<engine::ui::ContentSizeFitter>().verticalFit =
      engine::ui::ContentSizeFitter::FitMode::PreferredSize;
  // Gives a child the preferred size that the column and the fitter read. With all four children
  // the card is 624 plus the message height; with just the mark and the message it is 64 + 120 +
  // 32 + 64 = 280 plus that height.
  auto sized = [](engine::ui::RectTransform& node, float width, float height) {
    auto& element = node.GetObject().AddComponent<engine::ui::LayoutElement>();
    element.preferredWidth = width;
    element.preferredHeight = height;
  };

  sized(CreateLoadingMark(card.GetObject(), "Spinner", 120), 120, 120);
  engine::ui::RectTransform& message = P::Node(card.GetObject(), "Message", {0.5f, 0.5f}, {740, 0});
  // Messages may come from outside: rich text stays off. Its height follows its lines.
  engine::ui::Text& messageText = P::Label(message, "", 54, P::kWhite);
  messageText.bold = true;
  // A height of -1 leaves the preference unset, so the text's own height counts.
  sized(message, 740, -1);

  engine::ui::RectTransform& details =
      P::Node(card.GetObject(), "WaitDetails", {0.5f, 0.5f}, {600, 160});
  sized(details, 600, 160);
  // The clock takes the top 90 of the 160 and the estimate the bottom 60, which leaves 10 between
  // them.
  engine::ui::RectTransform& waitTime =
      P::Node(details.GetObject(), "WaitTime", {0.5f, 1}, {600, 90}, {0, -45});
  engine::ui::Text& waitText = P::Label(waitTime, "00:00", 72, P::kWhite);
  waitText.bold = true;
  engine::ui::RectTransform& estimated =
      P::Node(details.GetObject(), "Estimated", {0.5f, 0}, {600, 60}, {0, 30});
  engine::ui::Text& estimatedText = P::Label(estimated, "", 40, {0.85f, 0.87f, 0.95f, 1});
  // Inactive children take no room in the column, so the card closes up around what remains.
  details.GetObject().SetActive(false);

  engine::ui::Button& cancel = P::LabelButton(card.GetObject(), "CancelButton", "Cancel",
                                              {0.5f, 0.5f}, {360, 120}, {0, 0}, P::kRed);
  sized(*engine::ui::RectOf(cancel.GetObject()), 360, 120);
  cancel.GetObject().SetActive(false);
  panel.SetActive(false);

  // Placed beside the panel, not on it, so that the controller's node stays active while the panel
  // is switched off.
  auto& ui = parent.CreateChild("NetworkConnectingUI").AddComponent<NetworkConnectingUI>();
  ui.connectingPanel = &panel;
  ui.panelGroup = &group;
  ui.loadingMessage = &messageText;
  ui.anim = &animator;
  ui.cancelButton = &cancel;
  ui.matchmakingWaitDetails = &details.GetObject();
  ui.matchmakingWaitInfoText = &waitText;
  ui.estimatedWaitTimeText = &estimatedText;
  // Turns the animator's "disable" trigger into a call on the controller and ignores other
  // triggers. It is set last because it captures `ui`.
  animator.onTrigger = [&ui](const std::string& trigger) {
    if (trigger == "disable") ui.PlayDisableClip();
  };
  return ui;
}

BackButton& CreateBackButton(engine::SceneObject& parent) {
  engine::ui::RectTransform& arrow = P::Node(parent, "BackButton", {0, 1}, {120, 120}, {100, -100});
  P::Panel(arrow, {1, 1, 1, 0.9f}, 60);
  auto& arrowButton = arrow.GetObject().AddComponent<engine::ui::Button>();
  // The arrow points left: the two head bars, turned 45 degrees either way, meet near x = -27,
  // just beyond the shaft's left end at -22.
  Bar(arrow.GetObject(), "Shaft", {56, 12}, {6, 0}, 0, P::kInk);
  Bar(arrow.GetObject(), "HeadUp", {36, 12}, {-14, 11}, 45, P::kInk);
  Bar(arrow.GetObject(), "HeadDown", {36, 12}, {-14, -11}, -45, P::kInk);
  arrow.GetObject().SetActive(false);

  // A child of the parent and not of the arrow, so the popup fills the parent and can stay up
  // while the arrow is hidden.
  engine::SceneObject& popup = ModalCard(parent, "BackPopup", {860, 480});
  engine::SceneObject& card = *popup.FindChild("Card");
  engine::ui::RectTransform& message = P::Node(card, "Message", {0.5f, 0.5f}, {760, 200}, {0, 60});
  engine::ui::Text& messageText = P::Label(message, "Are you sure?", 46);
  messageText.bold = true;
  engine::ui::Button& yes =
      P::LabelButton(card, "YesButton", "Yes", {0.5f, 0}, {320, 110}, {-180, 90}, P::kRed);
  engine::ui::Button& no =
      P::LabelButton(card, "NoButton", "No", {0.5f, 0}, {320, 110}, {180, 90}, P::kBlue);
  popup.SetActive(false);

  // On a node of its own, so hiding the arrow or the popup does not deactivate the controller.
  auto& back = parent.CreateChild("BackButtonController").AddComponent<BackButton>();
  back.backButtonHolder = &arrow.GetObject();
  back.areYouSurePopup = &popup;
  back.areYouSureText = &messageText;
  // The handlers are added only now because they need `back`, which is created after the buttons.
  arrowButton.onClick.Add(&back, [&back] { back.OnClickedBackButton(); });
  yes.onClick.Add(&back, [&back] { back.OnClickedYes(); });
  no.onClick.Add(&back, [&back] { back.OnClickedNo(); });
  return back;
}

}  // namespace game
