/*
 * Builds the party strip and the invite popup in code and wires their widgets into the components
 * that run them. CreatePartyPanel comes first: it makes the PartyUIController, the card slots and
 * the invite button, and returns the controller that CreateInvitePopup takes. The popup builder
 * then fills in the controller's popup pointers. Parts that depend on the room start inactive, and
 * the controllers switch them on later.
 */
#include <string>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/lobby/invite_popup_animation_controller.h"
#include "ui/lobby/lobby_factories.h"
#include "ui/lobby/lobby_widgets.h"
#include "ui/lobby/party_ui_controller.h"
#include "ui/lobby/player_card_ui.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/menu/ui_settings_toggle.h"

namespace game {

namespace P = Placeholder;
namespace W = LobbyWidgets;

namespace {

// Slot 0 holds the local player, which leaves seven friend cards and seven holes.
constexpr int kSlots = 8;
// Ten units wider than a card, which is the gap between neighbours. The strip is 8 * 130 = 1040
// wide and so fits the 1080 of the top section.
constexpr float kSlotPitch = 130;
constexpr glm::vec2 kCardSize{120, 160};

// Builds one card under `slot` and hands its widgets to a PlayerCardUI. `own` picks the lighter
// panel and sets the local flag; which inspector a tap opens depends on the index configured
// later, not on this flag.
PlayerCardUI& BuildCard(engine::SceneObject& slot, bool own) {
  engine::ui::RectTransform& node = P::Node(slot, "Card", {0.5f, 0.5f}, kCardSize);
  P::Panel(node, own ? glm::vec4(1, 1, 1, 0.30f) : glm::vec4(0.08f, 0.04f, 0.20f, 0.45f), 26);
  auto& card = node.GetObject().AddComponent<PlayerCardUI>();
  auto& button = node.GetObject().AddComponent<engine::ui::Button>();
  button.onClick.Add(&card, [&card] { card.OnClickedPlayerCard(); });
  card.isLocalPlayerCard = own;
  card.playerPicture = &CreatePlayerPicture(node.GetObject(), "Picture", 84, {0, 24}, true);

  engine::ui::Text& name = W::TextAt(node.GetObject(), "Name", "", 24, {0.5f, 0.5f}, {116, 34},
                                     {0, -46}, P::kWhite, true);
  // A long nickname stays on one line and shrinks from 24 down to 14 at the smallest.
  name.wrap = false;
  name.autoSize = true;
  name.minSize = 14;
  name.maxSize = 24;
  card.nickName = &name;

  engine::ui::RectTransform& crown =
      P::Node(node.GetObject(), "HostCrown", {0.5f, 0.5f}, {44, 34}, {0, 72});
  // This transparent panel gives the card an Image whose object it can switch. The visible crown
  // is built into the same object, so it appears and disappears with it.
  card.hostCrownImage = &P::Panel(crown, {0, 0, 0, 0}, 0);
  card.hostCrownImage->raycastTarget = false;
  W::Crown(crown.GetObject(), 40, W::kGold);

  engine::ui::RectTransform& ready =
      P::Node(node.GetObject(), "Ready", {0.5f, 0.5f}, {38, 38}, {34, -6});
  // The marks take no raycasts, so they do not catch taps meant for the card's button.
  P::Panel(ready, P::kGreen, 19).raycastTarget = false;
  W::CheckMark(ready.GetObject(), 24, P::kWhite);
  card.ReadyImage = &ready.GetObject();

  engine::ui::RectTransform& inGame =
      P::Node(node.GetObject(), "InGame", {0.5f, 0.5f}, {30, 30}, {-34, -6});
  P::Panel(inGame, P::kOrange, 15).raycastTarget = false;
  card.inGameIndicator = &inGame.GetObject();
  // Hidden until ConfigPlayerCard sets each of the three from a player's data.
  ready.GetObject().SetActive(false);
  crown.GetObject().SetActive(false);
  inGame.GetObject().SetActive(false);
  return card;
}

}  // namespace

PartyPanel CreatePartyPanel(engine::SceneObject& parent, engine::SceneObject& controllerParent) {
  engine::ui::RectTransform& top = P::Node(parent, "TopSection", {0.5f, 1}, {1080, 380}, {0, -190});
  // With the pivot on the top edge, an offset of zero puts the section flush with the top of its
  // parent.
  top.pivot = {0.5f, 1};
  top.SetAnchoredPosition({0, 0});
  auto& party = controllerParent.CreateChild("PartyUIController").AddComponent<PartyUIController>();

  engine::ui::RectTransform& strip =
      P::Node(top.GetObject(), "Party", {0.5f, 1}, {kSlots * kSlotPitch, kCardSize.y}, {0, -255});
  for (int i = 0; i < kSlots; ++i) {
    const std::string slotName = "Slot" + std::to_string(i);
    // Spreads the slots evenly about the strip's centre: (0 - 3.5) * 130 = -455 for the first and
    // (7 - 3.5) * 130 = 455 for the last.
    engine::ui::RectTransform& slot = P::Node(strip.GetObject(), slotName, {0.5f, 0.5f}, kCardSize,
                                              {(i - (kSlots - 1) / 2.0f) * kSlotPitch, 0});
    // Friend slots get an empty frame, created before the card so that the card lies over it.
    // Hiding the card then uncovers the frame, if the frame is active.
    if (i > 0) {
      engine::ui::RectTransform& hole = P::FullNode(slot.GetObject(), "Hole");
      P::Panel(hole, {1, 1, 1, 0.10f}, 26).raycastTarget = false;
      engine::ui::RectTransform& ring =
          P::Node(hole.GetObject(), "Ring", {0.5f, 0.5f}, {84, 84}, {0, 24});
      P::Panel(ring, {1, 1, 1, 0.12f}, 42).raycastTarget = false;
      hole.GetObject().SetActive(false);
      party.holes.push_back(&hole.GetObject());
    }
    PlayerCardUI& card = BuildCard(slot.GetObject(), i == 0);
    if (i == 0)
      party.myPlayerCard = &card;
    else {
      // Friend card n sits in slot n + 1, and its hole has the same index n in `holes`.
      party.friendPlayerCards.push_back(&card);
      card.GetObject().SetActive(false);
    }
  }

  engine::ui::Button& invite = P::LabelButton(top.GetObject(), "InviteButton", "+ Invite",
                                              {0.5f, 1}, {300, 96}, {-90, -92}, P::kGreen, 44);
  invite.onClick.Add(&party, [&party] { party.OnClickedInviteButton(); });
  // Shown by PartyUIController when the phase changes to the lobby.
  invite.GetObject().SetActive(false);
  party.inviteButton = &invite.GetObject();
  return {&party, &top};
}

void CreateInvitePopup(engine::SceneObject& parent, PartyUIController& party) {
  engine::ui::RectTransform& holder = P::FullNode(parent, "InvitePopup");
  auto& animation = holder.GetObject().AddComponent<InvitePopUpAnimationController>();
  engine::ui::RectTransform& bg = P::FullNode(holder.GetObject(), "Background");
  // The backdrop begins fully transparent and is handed to the animation controller below.
  engine::ui::Image& bgImage = P::Panel(bg, {0, 0, 0, 0}, 0);

  engine::ui::RectTransform& frame =
      P::Node(holder.GetObject(), "Frame", {0.5f, 0.5f}, {880, 860}, {0, 0});
  P::Panel(frame, P::kPanel, 44);
  engine::SceneObject& card = frame.GetObject();
  W::TextAt(card, "Title", "Invite your friends", 56, {0.5f, 1}, {780, 90}, {0, -100}, P::kInk,
            true);
  W::TextAt(card, "CodeLabel", "Room code", 36, {0.5f, 1}, {600, 60}, {0, -190}, W::kGrey);

  engine::ui::RectTransform& codeNode =
      P::Node(card, "CodeButton", {0.5f, 1}, {640, 240}, {0, -350});
  P::Panel(codeNode, W::kSoft, 36);
  auto& copy = codeNode.GetObject().AddComponent<engine::ui::Button>();
  copy.onClick.Add(&party, [&party] { party.OnClickedCopySessionCodeButton(); });
  engine::ui::Text& code = W::TextAt(codeNode.GetObject(), "Code", "", 120, {0.5f, 0.5f},
                                     {600, 140}, {0, 30}, P::kPurple, true);
  code.wrap = false;
  // Starts with the same constant that the close button restores after a copy has changed the
  // text.
  engine::ui::Text& copyText =
      W::TextAt(codeNode.GetObject(), "CopyText", PartyUIController::kCopyHint, 32, {0.5f, 0.5f},
                {600, 60}, {0, -70}, W::kGrey);

  engine::ui::Button& share =
      P::LabelButton(card, "ShareButton", "Share", {0.5f, 1}, {560, 120}, {0, -530}, P::kBlue, 50);
  share.onClick.Add(&party, [&party] { party.OnClickShareButton(); });

  engine::ui::RectTransform& row = P::Node(card, "PrivateRow", {0.5f, 0}, {640, 120}, {0, 130});
  P::Panel(row, W::kSoft, 30);
  W::TextAt(row.GetObject(), "Label", "Private room", 42, {0, 0.5f}, {380, 80}, {230, 0}, P::kInk,
            true)
      .alignment = engine::ui::TextAnchor::MiddleLeft;
  engine::ui::RectTransform& track =
      P::Node(row.GetObject(), "Toggle", {1, 0.5f}, {150, 80}, {-110, 0});
  engine::ui::Image& trackImage = P::Panel(track, W::kLocked, 40);
  auto& toggle = track.GetObject().AddComponent<UI_SettingsToggle>();
  engine::ui::RectTransform& knob = P::Node(track.GetObject(), "Knob", {0.5f, 0.5f}, {64, 64});
  engine::ui::Image& knobImage = P::Panel(knob, P::kWhite, 32);
  knobImage.raycastTarget = false;
  toggle.toggleBg = &trackImage;
  toggle.toggleHandle = &knobImage;
  toggle.bgOpenColor = P::kGreen;
  toggle.bgClosedColor = W::kLocked;
  toggle.toggleOpenPos = {36, 0};
  toggle.toggleClosedPos = {-36, 0};
  toggle.OnValueChangedBoundEvent.Add(&party, [&party] { party.OnClickedPrivateRoomToggle(); });
  // Shows the room as private at first. When the lobby phase begins, the host's toggle is set from
  // the real lobby type.
  toggle.SetIsOn(true, false, false);

  engine::ui::Button& close = W::CloseButton(card);
  close.onClick.Add(&party, [&party] { party.OnClickedInviteCloseButton(); });

  animation.invitePopUpHolder = &holder.GetObject();
  animation.bgImage = &bgImage;
  animation.popUpFrameRect = &frame;
  // The link to the invite button is optional: without one the animation gets neither rectangle
  // nor particle burst, but the popup is still built. To have it, CreatePartyPanel must have
  // filled this controller first.
  if (party.inviteButton) {
    animation.inviteRect = engine::ui::RectOf(*party.inviteButton);
    animation.inviteParticle = &party.inviteButton->AddComponent<UiDotBurst>();
  }
  party.invitePopUpUI = &holder.GetObject();
  party.invitePopUpManager = &animation;
  party.sessionCodeText = &code;
  party.copyText = &copyText;
  party.privateRoomToggle = &toggle;
  // Hidden last, after the wiring; opening goes through the animation controller.
  holder.GetObject().SetActive(false);
}

}  // namespace game
