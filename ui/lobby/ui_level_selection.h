/*
 * Pairs a paged level panel with the buttons that fill its slots. The panel writes a level index
 * into each visible button, and a tapped button hands that index back through its manager pointer.
 * Level and page indices count from 0, while the number printed on a button is one higher. Host
 * and client viewers share the panel but see different texts, and a client's level taps are
 * ignored.
 */
#pragma once

#include <vector>

#include "core/app/phase_subscription.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "engine/tween_ease.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class CanvasGroup;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

// How a slot looks. The panel picks one per visible slot, with Selected taking precedence over the
// progress states.
enum class LevelButtonPlayedState : int {
  Played = 0,
  UnPlayed = 1,
  Selected = 2,
  PlayableButNotCompleted = 3
};
enum class ViewerType : int { Host = 0, Client = 1 };
// The way the buttons travel: RightToLeft for the next page, LeftToRight for the previous one,
// noMove to refill in place.
enum class MoveDirection : int { noMove = 0, LeftToRight = 1, RightToLeft = 2 };

// Bundles the three values OpenLevelSelectionUI takes with a flag for the close button.
struct LevelSelectionUIArgs {
  int lobbyProgressIndex;
  int selectedLevelIndex;
  ViewerType viewerType;
  bool isCloseButtonActive;
  LevelSelectionUIArgs(int progress, int selected, ViewerType viewer, bool closeButton)
      : lobbyProgressIndex(progress),
        selectedLevelIndex(selected),
        viewerType(viewer),
        isCloseButtonActive(closeButton) {}
};

class Ui_LevelSelection;

// One slot of the paged level panel.
class Ui_LevelButton : public engine::Component {
 public:
  // Receives the taps; with null a tap gives only the haptic.
  Ui_LevelSelection* manager = nullptr;
  engine::ui::Text* levelText = nullptr;
  engine::SceneObject* selectedGo = nullptr;
  engine::SceneObject* playedGo = nullptr;
  engine::SceneObject* unplayedGo = nullptr;
  engine::SceneObject* PlayableButNotCompletedLevelGo = nullptr;
  // Level index across pages.
  int index = 0;

  // False (with an error logged) for a state outside the enumeration.
  bool ConfigButton(LevelButtonPlayedState state, int levelNumber);
  void OnClickLevel();
};

// A level panel that pages through a game's levels sixteen at a time, sliding and fading
// between pages, marking played levels, the next one and the selected one. Only the host picks.
class Ui_LevelSelection : public engine::Component {
 public:
  int totalLevelAmount = 0;
  // Progress rather than the index of a finished level: levels below it are drawn as played, and
  // it is itself the highest index a tap can pick.
  int lastCompletedLevel = 0;
  int currentPage = 0;
  int currentSelectedLevel = 0;
  // Divisions by this use at least 1, so 0 or a negative value does not divide by zero.
  int levelAmountInOnePage = 16;
  bool isOpen = false;
  ViewerType currentViewer = ViewerType::Host;
  // Position is the slot on the page. More entries than levelAmountInOnePage would repeat levels
  // of the following page.
  std::vector<Ui_LevelButton*> levelButtons;
  engine::SceneObject* holder = nullptr;
  engine::SceneObject* nextButton = nullptr;
  engine::SceneObject* previousButton = nullptr;
  engine::SceneObject* botButtonsHolder = nullptr;
  engine::ui::CanvasGroup* cvGroup = nullptr;
  engine::ui::RectTransform* levelsHolder = nullptr;
  engine::ui::RectTransform* midPos = nullptr;
  engine::ui::RectTransform* leftPos = nullptr;
  engine::ui::RectTransform* rightPos = nullptr;
  // Seconds for each half of a page change, so sliding out and back in takes 0.6 by default.
  float animTime = 0.3f;
  engine::Ease moveTween = engine::Ease::OutQuad;
  engine::ui::Text* playText = nullptr;
  engine::SceneObject* playButton = nullptr;
  engine::SceneObject* chooseALevelText = nullptr;
  engine::SceneObject* hostIsChoosingLevelText = nullptr;

  // Only in the Game phase.
  void OpenLevelSelectionUI(int lobbyProgressIndex, int selectedLevelIndex, ViewerType viewerType);
  void CloseLevelSelectionUI();
  void SetLevelSelected(int level);
  void OnClickLevel(int globalIndex);
  void OnClickNextPage();
  void OnClickPreviousPage();
  void OnClickPlay();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Configure(int lobbyProgressIndex, ViewerType viewer);
  void RestartPage(int targetPage, MoveDirection direction);
  engine::Routine OpenPage(int targetPage, MoveDirection direction);
  void FillPage(int targetPage);
  void Haptic();
  int LastPage() const;

  bool started_ = false;
  // The page routine started last; 0 before the first.
  engine::RoutineHandle pageRoutine_ = 0;
  engine::Tween slide_, fade_;
  PhaseSubscription phase_;
};

}  // namespace game
