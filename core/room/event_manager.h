/*
 * Gathers room, player and game-choice events in one component, each with an Invoke method that
 * forwards its argument to the subscribers. Senders and listeners meet through I() and need not
 * know each other. The hub itself keeps no record of what was raised.
 */
#pragma once

#include <cstdint>

#include "core/room/level_selection_event.h"
#include "engine/component.h"
#include "engine/event.h"

namespace game {

// Why a connection attempt failed, as the networking layer reports it.
enum class ConnectFailedReason : int32_t { Timeout = 0, ServerFull = 1, ServerRefused = 2 };

// Forward declarations are enough because the events carry only pointers; a subscriber that uses
// the object needs the full type.
class NetworkPlayerController;
class GameCard;

// The app's event hub between room objects, screens and mini-games. Raising an
// event with no subscriber does nothing. The last one created becomes I().
class EventManager : public engine::Component {
 public:
  // Null without a current App or before a hub has registered in Awake, so callers must test it.
  static EventManager* I();

  engine::Event<> OnPlayerJoined;
  engine::Event<ConnectFailedReason> OnPlayerFailedToJoin;
  engine::Event<> OnPlayerLeft;
  engine::Event<> OnPlayerUpdated;
  engine::Event<> OnPlayerReadyStateChanged;
  // The pointer is passed on as received: the hub neither owns the controller nor tests it for
  // null.
  engine::Event<NetworkPlayerController*> OnPlayerControllerSpawned;
  engine::Event<NetworkPlayerController*> OnPlayerControllerDespawned;
  engine::Event<> OnGameStart;
  engine::Event<LevelSelectionEvent> OnLevelSelectionEvent;
  // Carries true when the room is private.
  engine::Event<bool> onRoomPrivateStatusChanged;
  engine::Event<GameCard*> OnGameCardFocused;
  // Carries the game index, which is not range-checked here.
  engine::Event<int> OnGameSelected;
  engine::Event<> OnOnBoardingComplete;
  engine::Event<> OnLocalPlayerPressedTapToContinueOnEnd;

  // These methods add no checks of their own, so raising the public event directly has the same
  // effect.
  void InvokePlayerJoined() { OnPlayerJoined.Invoke(); }
  void InvokePlayerFailedToJoin(ConnectFailedReason reason) { OnPlayerFailedToJoin.Invoke(reason); }
  void InvokePlayerLeft() { OnPlayerLeft.Invoke(); }
  void InvokePlayerUpdated() { OnPlayerUpdated.Invoke(); }
  void InvokePlayerReadyStateChanged() { OnPlayerReadyStateChanged.Invoke(); }
  void InvokePlayerControllerSpawned(NetworkPlayerController* controller) {
    OnPlayerControllerSpawned.Invoke(controller);
  }
  void InvokePlayerControllerDespawned(NetworkPlayerController* controller) {
    OnPlayerControllerDespawned.Invoke(controller);
  }
  void InvokeGameStart() { OnGameStart.Invoke(); }
  void InvokeLevelSelectionEvent(LevelSelectionEvent eventType) {
    OnLevelSelectionEvent.Invoke(eventType);
  }
  void InvokeRoomPrivateStatusChanged(bool isPrivate) {
    onRoomPrivateStatusChanged.Invoke(isPrivate);
  }
  void InvokeGameCardFocused(GameCard* gameCard) { OnGameCardFocused.Invoke(gameCard); }
  void InvokeGameSelected(int gameIndex) { OnGameSelected.Invoke(gameIndex); }
  void InvokeOnBoardingComplete() { OnOnBoardingComplete.Invoke(); }
  void InvokeOnLocalPlayerPressedTapToContinueOnEnd() {
    OnLocalPlayerPressedTapToContinueOnEnd.Invoke();
  }

 protected:
  void Awake() override;
};

}  // namespace game
