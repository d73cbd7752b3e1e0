/*
 * Builds the two player-card inspectors in code: the player's own, with name field, avatar grid
 * and leave button, and another player's, with picture, name and kick button. For each it makes a
 * modal card, hangs the widgets on it, stores pointers to them in the inspector component and
 * routes button clicks to that component's methods. The component sits on an object outside the
 * card's holder, so hiding the holder doesn't deactivate it. Both holders start hidden, and the
 * controller receives a pointer to each inspector.
 */
#include <string>

#include "core/app/character_model_config.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/lobby/avatar_select_ui.h"
#include "ui/lobby/lobby_factories.h"
#include "ui/lobby/lobby_widgets.h"
#include "ui/lobby/other_player_card_inspector_ui.h"
#include "ui/lobby/player_card_inspector_controller.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/lobby/self_player_card_inspector_ui.h"

namespace game {

namespace P = Placeholder;
namespace W = LobbyWidgets;

namespace {

constexpr int kChoiceColumns = 4;
constexpr float kChoicePitch = 190;

AvatarSelectUI& BuildChoice(engine::SceneObject& parent, int index,
                            SelfPlayerCardInspectorUI& inspector) {
  // Cells run left to right, then down, from the top centre of the parent. Index 5 gives column 1
  // and row 1, hence x = (1 - 1.5) * 190 = -95 and y = -95 - 190 = -285. Dividing by 2.0f matters:
  // integer division would make the middle 1 instead of 1.5 and shift the grid by half a pitch.
  const int column = index % kChoiceColumns, row = index / kChoiceColumns;
  engine::ui::RectTransform& node =
      P::Node(parent, ("Avatar" + std::to_string(index)).c_str(), {0.5f, 1}, {170, 170},
              {(column - (kChoiceColumns - 1) / 2.0f) * kChoicePitch, -95 - row * kChoicePitch});
  // Fully transparent: it is here to give the button an area that takes taps.
  P::Panel(node, {0, 0, 0, 0}, 0);
  auto& choice = node.GetObject().AddComponent<AvatarSelectUI>();
  choice.index = index;
  choice.inspectorUI = &inspector;
  auto& button = node.GetObject().AddComponent<engine::ui::Button>();
  // choice is a reference, so the lambda refers to the component itself and stays valid after this
  // function returns, for as long as the component lives.
  button.onClick.Add(&choice, [&choice] { choice.OnClicked(); });

  engine::ui::RectTransform& border =
      P::Node(node.GetObject(), "Selected", {0.5f, 0.5f}, {166, 166});
  // A gold disc of 166 behind a picture of 146 leaves a ring 10 wide. It ignores raycasts, as the
  // lock layers do, so that taps reach the button.
  P::Panel(border, W::kGold, 83).raycastTarget = false;
  choice.selectedBorder = &border.GetObject();
  choice.playerPicture = &CreatePlayerPicture(node.GetObject(), "Picture", 146);
  engine::ui::RectTransform& lock = P::Node(node.GetObject(), "Locked", {0.5f, 0.5f}, {146, 146});
  P::Panel(lock, {0.05f, 0.05f, 0.10f, 0.62f}, 73).raycastTarget = false;
  engine::ui::RectTransform& padlock = P::Node(lock.GetObject(), "Padlock", {0.5f, 0.5f}, {60, 60});
  P::Panel(padlock, {0, 0, 0, 0}, 0).raycastTarget = false;
  W::Padlock(padlock.GetObject(), 60, P::kWhite);
  choice.lockedIcon = &lock.GetObject();
  border.GetObject().SetActive(false);
  lock.GetObject().SetActive(false);
  return choice;
}

void BuildSelfInspector(engine::SceneObject& parent, PlayerCardInspectorController& inspectors) {
  engine::ui::RectTransform& card = W::ModalCard(parent, "SelfInspector", {920, 1380});
  // ModalCard returns the card, but its parent is what has to be switched to show or hide the
  // whole modal.
  engine::SceneObject& holder = *card.GetObject().Parent();
  auto& ui =
      parent.CreateChild("SelfPlayerCardInspectorUI").AddComponent<SelfPlayerCardInspectorUI>();
  ui.holder = &holder;
  W::TextAt(card.GetObject(), "Title", "Your player", 56, {0.5f, 1}, {700, 90}, {0, -90}, P::kInk,
            true);
  ui.playerPicture = &CreatePlayerPicture(card.GetObject(), "Picture", 200, {0, 400});

  engine::ui::RectTransform& fieldNode =
      P::Node(card.GetObject(), "NameField", {0.5f, 1}, {620, 120}, {0, -470});
  P::Panel(fieldNode, W::kSoft, 28);
  engine::ui::RectTransform& placeholderNode = P::FullNode(fieldNode.GetObject(), "Placeholder");
  // This label and the error line start empty; ui gets pointers to both so their text can be set
  // later.
  engine::ui::Text& placeholder = P::Label(placeholderNode, "", 56, W::kGrey);
  engine::ui::RectTransform& textNode = P::FullNode(fieldNode.GetObject(), "Text");
  engine::ui::Text& typed = P::Label(textNode, "", 56);
  typed.bold = true;
  // Keeps a name on one line however long it is.
  typed.wrap = false;
  auto& field = fieldNode.GetObject().AddComponent<engine::ui::InputField>();
  field.textComponent = &typed;
  field.placeholder = &placeholder;
  // Room for an over-long name to be refused by the rules rather than cut silently.
  field.characterLimit = 16;
  ui.playerNameInputField = &field;
  ui.placeHolderText = &placeholder;
  ui.errorText =
      &W::TextAt(card.GetObject(), "Error", "", 32, {0.5f, 1}, {820, 60}, {0, -565}, P::kRed, true);

  W::TextAt(card.GetObject(), "AvatarsLabel", "Choose your look", 38, {0.5f, 1}, {700, 60},
            {0, -640}, W::kGrey, true);
  engine::ui::RectTransform& view =
      P::Node(card.GetObject(), "Avatars", {0.5f, 1}, {800, 400}, {0, -880});
  // Gives the scroll view a surface to drag in the gaps between avatars.
  P::Panel(view, {0, 0, 0, 0}, 0);
  auto& scroll = view.GetObject().AddComponent<engine::ui::ScrollRect>();
  scroll.horizontal = false;
  engine::ui::RectTransform& content = P::FullNode(view.GetObject(), "Content");
  scroll.content = &content;
  ui.scrollRect = &scroll;
  // Pushing in index order makes a choice's position in avatarSelectUIs equal to its index.
  for (int i = 0; i < kCharacterAvatarCount; ++i)
    ui.avatarSelectUIs.push_back(&BuildChoice(content.GetObject(), i, ui));

  engine::ui::Button& leave = P::LabelButton(card.GetObject(), "LeaveRoomButton", "Leave room",
                                             {0.5f, 0}, {520, 116}, {0, 110}, P::kRed, 46);
  leave.onClick.Add(&ui, [&ui] { ui.OnClickLeaveRoom(); });
  ui.leaveRoomButton = &leave.GetObject();
  engine::ui::Button& close = W::CloseButton(card.GetObject());
  close.onClick.Add(&ui, [&ui] { ui.OnClickedCloseButton(); });
  holder.SetActive(false);
  inspectors.selfPlayerCardInspectorUI = &ui;
}

void BuildOtherInspector(engine::SceneObject& parent, PlayerCardInspectorController& inspectors) {
  engine::ui::RectTransform& card = W::ModalCard(parent, "OtherInspector", {800, 720});
  engine::SceneObject& holder = *card.GetObject().Parent();
  auto& ui =
      parent.CreateChild("OtherPlayerCardInspectorUI").AddComponent<OtherPlayerCardInspectorUI>();
  ui.holder = &holder;
  ui.pictureUI = &CreatePlayerPicture(card.GetObject(), "Picture", 240, {0, 150});
  engine::ui::Text& name = W::TextAt(card.GetObject(), "Name", "", 60, {0.5f, 0.5f}, {700, 100},
                                     {0, -60}, P::kInk, true);
  name.wrap = false;
  ui.playerNameText = &name;
  engine::ui::Button& kick = P::LabelButton(card.GetObject(), "KickButton", "Kick", {0.5f, 0},
                                            {420, 116}, {0, 110}, P::kRed, 48);
  kick.onClick.Add(&ui, [&ui] { ui.OnClickedKickButton(); });
  // Kept as the whole object rather than the Button component, so background and label can be
  // switched together.
  ui.kickButton = &kick.GetObject();
  engine::ui::Button& close = W::CloseButton(card.GetObject());
  close.onClick.Add(&ui, [&ui] { ui.OnClickedCloseButton(); });
  holder.SetActive(false);
  inspectors.otherPlayerCardInspectorUI = &ui;
}

}  // namespace

// The controller comes first because each builder writes its inspector into it.
PlayerCardInspectorController& CreatePlayerCardInspectors(engine::SceneObject& parent) {
  auto& inspectors = parent.CreateChild("PlayerCardInspectorController")
                         .AddComponent<PlayerCardInspectorController>();
  BuildSelfInspector(parent, inspectors);
  BuildOtherInspector(parent, inspectors);
  return inspectors;
}

}  // namespace game
