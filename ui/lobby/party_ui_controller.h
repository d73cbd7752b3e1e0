#pragma once

#include <string>
#include <vector>

#include "core/app/phase_subscription.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "ui/lobby/hub_subscription.h"
#include "ui/menu/ui_base.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Text;
}

namespace game {

class InvitePopUpAnimationController;
class PlayerCardUI;
class UI_SettingsToggle;

// The strip of player cards (the own card, in a room one card per other player over empty
// frames) and, in the lobby, the invite button with its popup: room code, copy, share and the
// host's private-room switch.
class PartyUIController : public engine::Component, public IUIController {
 public:
  static constexpr const char* kCopyHint = "Tap to copy and share your room ID";
  static constexpr const char* kRefusedPublic =
      "The room stays private: more than four invited players are in it.";

  PlayerCardUI* myPlayerCard = nullptr;
  std::vector<PlayerCardUI*> friendPlayerCards;
  std::vector<engine::SceneObject*> holes;
  engine::SceneObject* inviteButton = nullptr;
  engine::SceneObject* invitePopUpUI = nullptr;
  InvitePopUpAnimationController* invitePopUpManager = nullptr;
  engine::ui::Text* sessionCodeText = nullptr;
  engine::ui::Text* copyText = nullptr;
  UI_SettingsToggle* privateRoomToggle = nullptr;

  void ShowUI() override;
  void HideUI() override;
  void ConfigPartyUI();

  void OnClickedInviteButton();
  void OnClickedInviteCloseButton();
  void OnClickedCopySessionCodeButton();
  void OnClickShareButton();
  void OnClickedPrivateRoomToggle();

  // The invite text handed to the share sheet.
  static std::string ShareText(const std::string& sessionName);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void OnGamePhaseChange(GamePhase phase);
  void OnRoomPrivateStatusChanged(bool isPrivate);
  // Starts the rebuild, or joins the one waiting for the room.
  void Rebuild(bool isFreshLobby);
  void ConfigMenuCards();
  engine::Routine ConfigPartyUIDelayed();
  std::string SessionName() const;

  bool started_ = false;
  engine::RoutineHandle rebuild_ = 0;
  bool pendingFresh_ = false;
  PhaseSubscription phase_;
  HubSubscription hub_{this};
};

}  // namespace game
