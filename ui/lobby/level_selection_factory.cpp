/*
 * Builds the paged level-selection modal in code and returns its panel component, with the holder
 * hidden. One page of slots is created, each with a tap area, four state layers and a number; the
 * panel keeps pointers to them along with the rest positions, page arrows and play button. Slot
 * taps go to the slot's own Ui_LevelButton, which knows the panel as its manager, while arrows and
 * play call the panel directly. The panel's object lies outside the holder, so it stays active
 * while the modal is hidden.
 */
#include <string>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/lobby/lobby_factories.h"
#include "ui/lobby/lobby_widgets.h"
#include "ui/lobby/ui_level_selection.h"

namespace game {

namespace P = Placeholder;
namespace W = LobbyWidgets;

namespace {

// One look of a slot, hidden until it is chosen. Taps pass through it to the slot's own button.
engine::SceneObject& StateLayer(engine::SceneObject& slot, const char* name, glm::vec4 color) {
  engine::ui::RectTransform& layer = P::FullNode(slot, name);
  P::Panel(layer, color, 32).raycastTarget = false;
  layer.GetObject().SetActive(false);
  return layer.GetObject();
}

}  // namespace

Ui_LevelSelection& CreatePagedLevelSelection(engine::SceneObject& parent, int totalLevels) {
  engine::ui::RectTransform& card = W::ModalCard(parent, "LevelSelection", {960, 1300});
  engine::SceneObject& holder = *card.GetObject().Parent();
  auto& panel = parent.CreateChild("Ui_LevelSelection").AddComponent<Ui_LevelSelection>();
  panel.holder = &holder;
  panel.totalLevelAmount = totalLevels;
  // This heading and the next occupy the same spot, so they would overlap if both were shown; the
  // panel gets each as a separate object to switch.
  panel.chooseALevelText = &W::TextAt(card.GetObject(), "ChooseALevel", "Choose a level", 52,
                                      {0.5f, 1}, {860, 90}, {0, -90}, P::kInk, true)
                                .GetObject();
  panel.hostIsChoosingLevelText =
      &W::TextAt(card.GetObject(), "HostIsChoosing", "The host is choosing a level...", 48,
                 {0.5f, 1}, {860, 90}, {0, -90}, W::kGrey, true)
           .GetObject();

  // Where a page rests, and where it slides out to either side.
  panel.midPos = &P::Node(card.GetObject(), "MidPos", {0.5f, 0.5f}, {10, 10}, {0, 20});
  // The page is 800 wide and the card 960: at x = -900 the page's right edge is at -500, just past
  // the card's edge at -480.
  panel.leftPos = &P::Node(card.GetObject(), "LeftPos", {0.5f, 0.5f}, {10, 10}, {-900, 20});
  panel.rightPos = &P::Node(card.GetObject(), "RightPos", {0.5f, 0.5f}, {10, 10}, {900, 20});
  engine::ui::RectTransform& levels =
      P::Node(card.GetObject(), "Levels", {0.5f, 0.5f}, {800, 800}, {0, 20});
  panel.levelsHolder = &levels;
  panel.cvGroup = &levels.GetObject().AddComponent<engine::ui::CanvasGroup>();
  // Four columns around the centre, filled from the top row down. Slot 5 is column 1, row 1, so x
  // = (1 - 1.5) * 195 = -97.5 and y = (1.5 - 1) * 195 = 97.5. The row needs the integer division i
  // / 4; as a float each slot would sink below its left neighbour. The vertical centring assumes
  // four rows, that is 16 slots.
  for (int i = 0; i < panel.levelAmountInOnePage; ++i) {
    engine::ui::RectTransform& slot =
        P::Node(levels.GetObject(), ("Slot" + std::to_string(i)).c_str(), {0.5f, 0.5f}, {170, 170},
                {(i % 4 - 1.5f) * 195, (1.5f - i / 4) * 195});
    // The state layers ignore raycasts, so this transparent panel is what takes the tap.
    P::Panel(slot, {0, 0, 0, 0}, 0);
    auto& button = slot.GetObject().AddComponent<Ui_LevelButton>();
    button.manager = &panel;
    auto& tap = slot.GetObject().AddComponent<engine::ui::Button>();
    tap.onClick.Add(&button, [&button] { button.OnClickLevel(); });
    button.playedGo = &StateLayer(slot.GetObject(), "Played", P::kGreen);
    button.unplayedGo = &StateLayer(slot.GetObject(), "UnPlayed", W::kLocked);
    button.selectedGo = &StateLayer(slot.GetObject(), "Selected", P::kBlue);
    button.PlayableButNotCompletedLevelGo = &StateLayer(slot.GetObject(), "Playable", P::kOrange);
    engine::ui::RectTransform& label = P::FullNode(slot.GetObject(), "Number");
    button.levelText = &P::Label(label, "", 60, P::kWhite);
    button.levelText->bold = true;
    panel.levelButtons.push_back(&button);
  }

  engine::ui::Button& previous = P::LabelButton(card.GetObject(), "PreviousButton", "<", {0, 0.5f},
                                                {90, 140}, {60, 20}, P::kPurple, 60);
  previous.onClick.Add(&panel, [&panel] { panel.OnClickPreviousPage(); });
  panel.previousButton = &previous.GetObject();
  engine::ui::Button& next = P::LabelButton(card.GetObject(), "NextButton", ">", {1, 0.5f},
                                            {90, 140}, {-60, 20}, P::kPurple, 60);
  next.onClick.Add(&panel, [&panel] { panel.OnClickNextPage(); });
  panel.nextButton = &next.GetObject();

  engine::ui::RectTransform& bottom =
      P::Node(card.GetObject(), "BotButtons", {0.5f, 0}, {860, 140}, {0, 110});
  panel.botButtonsHolder = &bottom.GetObject();
  engine::ui::Button& play = P::LabelButton(bottom.GetObject(), "PlayButton", "Play", {0.5f, 0.5f},
                                            {460, 130}, {0, 0}, P::kGreen, 56);
  play.onClick.Add(&panel, [&panel] { panel.OnClickPlay(); });
  panel.playButton = &play.GetObject();
  // LabelButton has to name its text child "Label" for this lookup, whose result is used directly.
  panel.playText = play.GetObject().FindChild("Label")->GetComponent<engine::ui::Text>();
  holder.SetActive(false);
  return panel;
}

}  // namespace game
