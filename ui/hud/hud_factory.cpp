/*
 * Builds the HUD's object trees in code and wires their parts into the components that drive them.
 * Except for the leader board, whose manager sits on the board itself, the component goes on its
 * own object beside the visual holder, and the holder is switched off last, so hiding the visuals
 * leaves the component's object active. Buttons call back into that component through captured
 * references. The leader board and the consent strip also receive a template function that makes
 * their rows or slots later, on demand.
 */
#include "ui/hud/hud_factory.h"

#include <string>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/hud/continue_by_user_consent.h"
#include "ui/hud/count_down_ui.h"
#include "ui/hud/host_background_warning_pop_up.h"
#include "ui/hud/leader_board.h"
#include "ui/hud/network_latency_ui.h"
#include "ui/hud/ui_end_game.h"
#include "ui/hud/ui_game.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/menu/placeholder_widgets.h"

namespace game {

namespace P = Placeholder;

namespace {

constexpr glm::vec4 kEndBackground{0.19f, 0.12f, 0.38f, 1};
constexpr glm::vec4 kGold{1.0f, 0.78f, 0.22f, 1};
constexpr glm::vec4 kSilver{0.80f, 0.82f, 0.88f, 1};
constexpr glm::vec4 kBronze{0.86f, 0.53f, 0.28f, 1};
constexpr glm::vec4 kSoftWhite{0.88f, 0.88f, 0.96f, 1};

// A player's name: outside text, so no rich text, shrunk to fit.
engine::ui::Text& NameLabel(
    engine::ui::RectTransform& node, float size, glm::vec4 color,
    engine::ui::TextAnchor alignment = engine::ui::TextAnchor::MiddleCenter) {
  // Starts empty; the owning component fills the text in later through the returned reference.
  engine::ui::Text& text = P::Label(node, "", size, color, alignment);
  text.richText = false;
  text.wrap = false;
  text.autoSize = true;
  // A long name may shrink to half the asked size, for example from 46 down to 23, and stays on
  // one line because wrapping is off.
  text.minSize = size * 0.5f;
  text.maxSize = size;
  text.bold = true;
  return text;
}

// One podium place: the block with its number, the name on it and the picture above.
struct Place {
  // Pointers into the tree built by CreatePlace, kept just long enough to hand them to the end
  // screen; the scene objects own the parts.
  engine::SceneObject* root;
  PlayerPictureUI* picture;
  engine::ui::Text* name;
};

// Stacks one column upward from the podium's bottom edge, with everything above the block offset
// by its height. For height 420 and picture size 260 the block is centred at 210, the name at 470
// and the picture at 650, so the picture's lower edge is at 520, just above the name's top at 505.
Place CreatePlace(engine::SceneObject& podium, int place, float x, float height, float pictureSize,
                  glm::vec4 color) {
  const std::string n = std::to_string(place);
  engine::ui::RectTransform& root = P::Node(podium, "Place" + n, {0.5f, 0}, {320, 900}, {x, 450});
  engine::SceneObject& o = root.GetObject();
  engine::ui::RectTransform& block = P::Node(o, "Block", {0.5f, 0}, {300, height}, {0, height / 2});
  P::Panel(block, color, 24).raycastTarget = false;
  engine::ui::RectTransform& number =
      P::Node(block.GetObject(), "Number", {0.5f, 1}, {300, 150}, {0, -90});
  P::Label(number, n, 120, P::kWhite).bold = true;
  engine::ui::RectTransform& name = P::Node(o, "Name", {0.5f, 0}, {340, 70}, {0, height + 50});
  engine::ui::Text& nameText = NameLabel(name, 46, P::kWhite);
  PlayerPictureUI& picture = CreatePlayerPicture(o, "Picture", pictureSize, {0, 0}, true);
  auto* pictureRect = picture.GetObject().GetComponent<engine::ui::RectTransform>();
  // The picture is created at a neutral position, then anchored to the column's bottom edge so
  // that its offset counts from the same base as the block and the name. The anchors have to
  // change before the position is set, since an anchored position is relative to them.
  pictureRect->anchorMin = pictureRect->anchorMax = {0.5f, 0};
  pictureRect->SetAnchoredPosition({0, height + 100 + pictureSize / 2});
  return {&o, &picture, &nameText};
}

}  // namespace

Ui_Game& CreateGamePanel(engine::SceneObject& parent) {
  // One row under the gold bar, left of the in-game settings gear.
  engine::ui::RectTransform& holder = P::FullNode(parent, "GamePanel");
  engine::SceneObject& o = holder.GetObject();
  // A sibling of the holder rather than its child, so the component's object stays active while
  // the panel is hidden.
  auto& panel = parent.CreateChild("Ui_Game").AddComponent<Ui_Game>();
  engine::ui::Button& leave =
      P::LabelButton(o, "LeaveButton", "Leave", {1, 1}, {220, 100}, {-310, -240}, P::kRed, 42);
  // The handler holds the panel by reference, so the panel must exist for as long as this button
  // can be clicked.
  leave.onClick.Add(&panel, [&panel] { panel.OnClickReturn(); });
  engine::ui::Button& levels = P::LabelButton(o, "LevelSelectionButton", "Levels", {1, 1},
                                              {220, 100}, {-550, -240}, P::kPurple, 42);
  levels.onClick.Add(&panel, [&panel] { panel.OnClickLevelSelectionButton(); });
  // Hidden on its own, apart from the holder: showing the panel does not reveal this button until
  // something activates it through levelSelectionButton.
  levels.GetObject().SetActive(false);
  panel.holder = &o;
  panel.levelSelectionButton = &levels.GetObject();
  o.SetActive(false);
  return panel;
}

Ui_EndGame& CreateEndScreen(engine::SceneObject& parent) {
  engine::ui::RectTransform& holder = P::FullNode(parent, "EndScreen");
  engine::SceneObject& o = holder.GetObject();
  P::Panel(holder, kEndBackground, 0);
  auto& screen = parent.CreateChild("Ui_EndGame").AddComponent<Ui_EndGame>();

  engine::ui::RectTransform& title = P::Node(o, "Title", {0.5f, 1}, {900, 140}, {0, -300});
  P::Label(title, "Results", 96, P::kWhite).bold = true;

  // The podium stands on the screen's middle line; first place in the middle, second left,
  // third right.
  engine::ui::RectTransform& podium = P::Node(o, "Podium", {0.5f, 0.5f}, {1080, 900}, {0, 70});
  // Columns are 340 apart, exactly the width of a name node, so neighbouring names touch without
  // overlapping: the middle one spans -170 to 170 and the right one 170 to 510, inside the
  // podium's half width of 540.
  Place first = CreatePlace(podium.GetObject(), 1, 0, 420, 260, kGold);
  Place second = CreatePlace(podium.GetObject(), 2, -340, 300, 220, kSilver);
  Place third = CreatePlace(podium.GetObject(), 3, 340, 210, 220, kBronze);
  // Pictures and names share one order, first to third place, so the same index in both means the
  // same column.
  screen.playerPictures = {first.picture, second.picture, third.picture};
  screen.playerNames = {first.name, second.name, third.name};
  // The second and third columns are handed over whole so that they can be switched separately;
  // the first has no such handle.
  screen.secondPlayerObj = second.root;
  screen.thirdPlayerObj = third.root;

  engine::ui::RectTransform& footer = P::Node(o, "Footer", {0.5f, 0.5f}, {960, 120}, {0, -460});
  // Uses the name label so that a long line shrinks, down to 38, instead of wrapping into a second
  // row.
  screen.footerText = &NameLabel(footer, 76, kGold);

  engine::ui::Button& next = P::LabelButton(o, "ContinueButton", "Continue", {0.5f, 0}, {560, 150},
                                            {0, 230}, P::kGreen, 56);
  next.onClick.Add(&screen, [&screen] { screen.OnClickContinue(); });
  screen.continueButton = &next;
  engine::ui::RectTransform& waiting = P::Node(o, "WaitingForHost", {0.5f, 0}, {900, 80}, {0, 360});
  P::Label(waiting, "Waiting for the host...", 48, kSoftWhite);
  // The wait line and Leave start hidden as the alternative to Continue. Leave is centred on the
  // same spot as Continue, so the two would overlap if both were active; the wait line sits higher
  // and clears both.
  waiting.GetObject().SetActive(false);
  screen.waitingForHostText = &waiting.GetObject();
  engine::ui::Button& leave =
      P::LabelButton(o, "LeaveButton", "Leave", {0.5f, 0}, {420, 140}, {0, 230}, P::kRed, 52);
  leave.onClick.Add(&screen, [&screen] { screen.OnClickLeave(); });
  leave.GetObject().SetActive(false);
  screen.leaveButton = &leave;

  screen.holder = &o;
  o.SetActive(false);
  return screen;
}

CountDownUI& CreateCountDown(engine::SceneObject& parent) {
  engine::ui::RectTransform& holder = P::FullNode(parent, "CountDown");
  engine::SceneObject& o = holder.GetObject();
  engine::ui::RectTransform& disc = P::Node(o, "Disc", {0.5f, 0.5f}, {440, 440}, {0, 80});
  // The disc lies over the middle of the screen, so it is taken out of pointer hits and does not
  // block what is beneath it.
  P::Panel(disc, {0.05f, 0.03f, 0.12f, 0.55f}, 220).raycastTarget = false;
  engine::ui::RectTransform& number = P::Node(disc.GetObject(), "Number", {0.5f, 0.5f}, {440, 400});
  // Empty until the first update writes a number, so no stale digit can flash up when the holder
  // is shown.
  engine::ui::Text& text = P::Label(number, "", 280, P::kWhite);
  text.bold = true;
  auto& ui = parent.CreateChild("CountDownUI").AddComponent<CountDownUI>();
  ui.countDownHolder = &o;
  ui.countDownText = &text;
  o.SetActive(false);
  return ui;
}

NetworkLatencyUI& CreateLatencyMark(engine::SceneObject& parent) {
  engine::ui::RectTransform& holder =
      P::Node(parent, "LatencyMark", {0.5f, 1}, {150, 90}, {0, -90});
  P::Panel(holder, {0, 0, 0, 0.35f}, 24).raycastTarget = false;
  auto& ui = parent.CreateChild("NetworkLatencyUI").AddComponent<NetworkLatencyUI>();
  // Three bars rising left to right, as a signal mark.
  for (int i = 0; i < 3; ++i) {
    // Heights come out as 24, 40 and 56. Adding half the height to 14 puts the three bottoms on
    // one line at 14, and the 36 step leaves gaps of 10 between bars 26 wide.
    const float h = 24.0f + 16.0f * static_cast<float>(i);
    engine::ui::RectTransform& bar =
        P::Node(holder.GetObject(), "Bar" + std::to_string(i), {0.5f, 0}, {26, h},
                {-36.0f + 36.0f * static_cast<float>(i), 14 + h / 2});
    engine::ui::Image& image = P::Panel(bar, ui.midLatencyColor, 6);
    image.raycastTarget = false;
    // Added from shortest to tallest, so the index in latencyImages follows the height of the bar.
    ui.latencyImages.push_back(&image);
  }
  ui.latencyUIHolder = &holder.GetObject();
  holder.GetObject().SetActive(false);
  return ui;
}

HostBackgroundWarningPopUp& CreateHostBackgroundPopUp(engine::SceneObject& parent) {
  engine::ui::RectTransform& root = P::FullNode(parent, "HostBackgroundPopUp");
  // This full-size panel keeps the raycast setting that Panel gives it, unlike the HUD marks,
  // which turn theirs off.
  P::Panel(root, P::kDim, 0);
  engine::ui::RectTransform& card = P::Node(root.GetObject(), "Card", {0.5f, 0.5f}, {880, 600});
  P::Panel(card, P::kPanel, 36);
  engine::ui::RectTransform& title =
      P::Node(card.GetObject(), "Title", {0.5f, 1}, {800, 90}, {0, -80});
  P::Label(title, "Welcome back!", 54).bold = true;
  engine::ui::RectTransform& message =
      P::Node(card.GetObject(), "Message", {0.5f, 0.5f}, {780, 260}, {0, 20});
  P::Label(message,
           "You are hosting: while the app is in the background the room waits for you. Keep "
           "the app open until the game ends.",
           38);
  auto& popUp =
      parent.CreateChild("HostBackgroundWarningPopUp").AddComponent<HostBackgroundWarningPopUp>();
  engine::ui::Button& ok =
      P::LabelButton(card.GetObject(), "OkButton", "OK", {0.5f, 0}, {320, 110}, {0, 100}, P::kBlue);
  ok.onClick.Add(&popUp, [&popUp] { popUp.HidePopUp(); });
  // Set after the click handler is added, which works because HidePopUp reads the holder only when
  // it is called.
  popUp.popUpHolder = &root.GetObject();
  root.GetObject().SetActive(false);
  return popUp;
}

LeaderBoardManager& CreateLeaderBoard(engine::SceneObject& parent) {
  engine::ui::RectTransform& board =
      P::Node(parent, "LeaderBoard", {0, 1}, {620, 520}, {330, -520});
  // The manager sits on the board because it passes its own object to rowTemplate: rows then
  // become siblings of the slots, and their local positions can be compared directly.
  auto& manager = board.GetObject().AddComponent<LeaderBoardManager>();
  for (int i = 0; i < 4; ++i) {
    // Slots only mark positions, hence the tiny size. Their centres are at 195, 65, -65 and -195;
    // the 130 step leaves room for the tallest row, 110 high.
    engine::ui::RectTransform& slot =
        P::Node(board.GetObject(), "Slot" + std::to_string(i), {0.5f, 0.5f}, {10, 10},
                {0, 195.0f - 130.0f * static_cast<float>(i)});
    manager.scoreTargetPositions.push_back(&slot);
  }
  manager.scoreWaitPosition =
      &P::Node(board.GetObject(), "Wait", {0.5f, 0.5f}, {10, 10}, {-700, -200});
  // Captures nothing from this function, so it can be called long after the board is built. New
  // rows start at the wait marker's position, left of the board, and slide in from there.
  manager.rowTemplate = [](engine::SceneObject& parent) -> LeaderBoard_Score& {
    engine::ui::RectTransform& rect = P::Node(parent, "Row", {0.5f, 0.5f}, {520, 92}, {-700, -200});
    engine::SceneObject& o = rect.GetObject();
    auto& row = o.AddComponent<LeaderBoard_Score>();
    row.rect = &rect;
    // Backgrounds fill the row and the other parts are anchored to its left or right edge, so they
    // follow when the row's size changes with its rank.
    engine::ui::RectTransform& bg = P::FullNode(o, "DefaultBg");
    P::Panel(bg, {1, 1, 1, 0.9f}, 30).raycastTarget = false;
    row.defaultBgObject = &bg.GetObject();
    const glm::vec4 medals[3] = {kGold, kSilver, kBronze};
    for (int i = 0; i < 3; ++i) {
      engine::ui::RectTransform& medal = P::FullNode(o, "FinishedBg" + std::to_string(i));
      P::Panel(medal, medals[i], 30).raycastTarget = false;
      medal.GetObject().SetActive(false);
      row.finishedBgObjectsByOrder.push_back(&medal.GetObject());
    }
    for (int i = 0; i < 4; ++i) {
      engine::ui::RectTransform& mark =
          P::Node(o, "Rank" + std::to_string(i), {0, 0.5f}, {60, 60}, {44, 0});
      // There are three medal colours but four ranks, so the last mark takes blue instead of
      // reading past the array.
      P::Panel(mark, i < 3 ? medals[i] : P::kBlue, 30).raycastTarget = false;
      engine::ui::RectTransform& digit = P::FullNode(mark.GetObject(), "Digit");
      P::Label(digit, std::to_string(i + 1), 36, P::kWhite).bold = true;
      mark.GetObject().SetActive(false);
      row.rankObjects.push_back(&mark.GetObject());
    }
    PlayerPictureUI& picture = CreatePlayerPicture(o, "Picture", 72);
    auto* pictureRect = picture.GetObject().GetComponent<engine::ui::RectTransform>();
    pictureRect->anchorMin = pictureRect->anchorMax = {0, 0.5f};
    pictureRect->SetAnchoredPosition({124, 0});
    row.playerPic = &picture;
    engine::ui::RectTransform& name = P::Node(o, "Name", {0, 0.5f}, {250, 70}, {305, 0});
    row.nameText = &NameLabel(name, 38, P::kInk, engine::ui::TextAnchor::MiddleLeft);
    engine::ui::RectTransform& score = P::Node(o, "Score", {1, 0.5f}, {120, 70}, {-75, 0});
    row.scoreText = &P::Label(score, "0", 40, P::kInk, engine::ui::TextAnchor::MiddleRight);
    row.scoreText->bold = true;
    engine::ui::RectTransform& place = P::Node(o, "FinishOrder", {1, 0.5f}, {120, 70}, {-75, 0});
    row.finishOrderText = &P::Label(place, "", 40, P::kInk, engine::ui::TextAnchor::MiddleRight);
    row.finishOrderText->bold = true;
    // Occupies the same place as the score; SetFinished swaps the two, so only one may be active
    // at a time.
    place.GetObject().SetActive(false);
    return row;
  };
  return manager;
}

UI_ContinueByUserConsent& CreateContinueConsentStrip(engine::SceneObject& parent) {
  engine::ui::RectTransform& holder =
      P::Node(parent, "ConsentStrip", {0.5f, 0}, {1000, 130}, {0, 420});
  auto& layout = holder.GetObject().AddComponent<engine::ui::HorizontalLayoutGroup>();
  layout.spacing = 12;
  layout.childAlignment = engine::ui::TextAnchor::MiddleCenter;
  // With expansion off, the slots stay grouped in the centre instead of spreading over the full
  // width. Eight slots need 8 * 112 + 7 * 12 = 980 of the 1000 available; a ninth would not fit.
  layout.childForceExpandWidth = layout.childForceExpandHeight = false;
  auto& strip =
      parent.CreateChild("UI_ContinueByUserConsent").AddComponent<UI_ContinueByUserConsent>();
  strip.holder = &holder.GetObject();
  strip.slotTemplate = [](engine::SceneObject& parent) -> UI_UserConsentElement& {
    engine::ui::RectTransform& slot = P::Node(parent, "Slot", {0.5f, 0.5f}, {112, 112});
    // Gives the layout group a fixed size to reserve for the slot, whatever the size or scale of
    // the picture inside.
    auto& element = slot.GetObject().AddComponent<engine::ui::LayoutElement>();
    element.preferredWidth = element.preferredHeight = 112;
    auto& consent = slot.GetObject().AddComponent<UI_UserConsentElement>();
    consent.playerPic = &CreatePlayerPicture(slot.GetObject(), "Picture", 300);
    // Matches the hidden scale in the strip's own code, from which UserChecked starts its pop-in.
    consent.playerPic->GetObject().GetTransform().localScale = glm::vec3(0.01f);
    return consent;
  };
  holder.GetObject().SetActive(false);
  return strip;
}

}  // namespace game
