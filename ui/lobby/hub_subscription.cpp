/*
 * Ties a screen's hub handlers to one owner: Begin hands out the hub once, and End removes that
 * owner's handlers from it.
 */
#include "ui/lobby/hub_subscription.h"

#include "core/room/event_manager.h"

namespace game {

EventManager* HubSubscription::Begin() {
  if (hub_) return nullptr;
  hub_ = EventManager::I();
  return hub_;
}

void HubSubscription::End() {
  // A remembered hub that is no longer the App's is compared but not dereferenced, since it may be
  // gone.
  if (hub_ && hub_ == EventManager::I()) {
    hub_->OnPlayerJoined.RemoveAll(owner_);
    hub_->OnPlayerFailedToJoin.RemoveAll(owner_);
    hub_->OnPlayerLeft.RemoveAll(owner_);
    hub_->OnPlayerUpdated.RemoveAll(owner_);
    hub_->OnPlayerReadyStateChanged.RemoveAll(owner_);
    hub_->OnLevelSelectionEvent.RemoveAll(owner_);
    hub_->onRoomPrivateStatusChanged.RemoveAll(owner_);
    hub_->OnGameCardFocused.RemoveAll(owner_);
  }
  hub_ = nullptr;
}

}  // namespace game
