/*
 * Shows notices as toasts taken from a pool. ShowNotification takes the front idle item, or makes
 * one when the pool is empty, puts it last in the stack and plays it; the item's completion
 * callback leads to ReturnItem, which hides it and queues it again. The pool therefore grows with
 * the largest number shown at once and is not trimmed. Awake settles which instance is primary,
 * and only that one fills or uses the pool.
 */
#include "ui/hud/peer_notification_manager.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "ui/hud/peer_notification_item.h"
#include "ui/hud/peer_notification_placement.h"

namespace game {

PeerNotificationManager* PeerNotificationManager::I() {
  return ScreenHook<PeerNotificationManager>();
}

PeerNotificationManager& PeerNotificationManager::Create(engine::ui::Canvas& canvas) {
  engine::ui::RectTransform& rect = engine::ui::AddNode(canvas.GetObject(), "PeerNotifications");
  auto& stack = rect.GetObject().AddComponent<engine::ui::VerticalLayoutGroup>();
  stack.spacing = 10;
  stack.childForceExpandHeight = false;
  stack.childForceExpandWidth = false;
  // Each toast keeps its height; what does not fit in the region is clipped.
  stack.childControlHeight = false;
  auto& placement = rect.GetObject().AddComponent<PeerNotificationPlacement>();
  placement.stack = &rect;
  placement.layout = &stack;
  // Gives the stack a valid region at once; the placement's own Start later moves it to the region
  // of the current phase.
  placement.Place(GamePhase::Menu);
  rect.GetObject().AddComponent<engine::ui::Mask>().showMaskGraphic = false;
  auto& manager = rect.GetObject().AddComponent<PeerNotificationManager>();
  manager.holder = &rect;
  return manager;
}

void PeerNotificationManager::Awake() {
  engine::App& app = GetApp();
  // For a second instance primary_ stays false, so a Start or ShowNotification that still reaches
  // it does nothing.
  if (auto* first = app.Singleton<PeerNotificationManager>(); first && first != this) {
    app.Destroy(GetObject());
    return;
  }
  primary_ = true;
  app.SetSingleton<PeerNotificationManager>(this);
  app.SetSingleton<IPeerNotifications>(this);
}

void PeerNotificationManager::Start() {
  if (primary_) Prewarm();
}

void PeerNotificationManager::Prewarm() {
  if (prewarmed_) return;
  // Set before the holder check, so a missing holder is logged once and not again for every
  // notice.
  prewarmed_ = true;
  if (!holder) holder = GetObject().GetComponent<engine::ui::RectTransform>();
  if (!holder) {
    engine::LogError("PeerNotificationManager: no holder for the toasts");
    return;
  }
  for (int i = 0; i < prewarmCount; ++i) {
    PeerNotificationItem* item = NewItem();
    item->GetObject().SetActive(false);
    pool.push_back(item);
  }
}

PeerNotificationItem* PeerNotificationManager::NewItem() {
  return itemTemplate ? &itemTemplate(*holder) : &PeerNotificationItem::Create(holder->GetObject());
}

glm::vec4 PeerNotificationManager::ColorFor(NotificationBgColor bgColor) const {
  switch (bgColor) {
    case NotificationBgColor::Green:
      return greenColor;
    case NotificationBgColor::Red:
      return redColor;
    case NotificationBgColor::Blue:
      return blueColor;
    case NotificationBgColor::Yellow:
      return yellowColor;
    case NotificationBgColor::Purple:
      return purpleColor;
    case NotificationBgColor::Dark:
      break;
  }
  return darkColor;
}

void PeerNotificationManager::ShowNotification(const std::string& message,
                                               NotificationBgColor bgColor) {
  if (!primary_) return;
  // A notice may arrive before Start has run; after the first call this returns at once.
  Prewarm();
  if (!holder) return;
  PeerNotificationItem* item = nullptr;
  // There is no upper limit here: a sixth toast at the same time, with the default five prewarmed,
  // is simply created.
  if (pool.empty()) {
    item = NewItem();
  } else {
    item = pool.front();
    pool.pop_front();
  }
  engine::SceneObject& object = item->GetObject();
  object.SetParent(&holder->GetObject());
  // A reused toast keeps its old place among the siblings, so it is moved to the end to keep the
  // stack in the order shown.
  if (auto* rect = object.GetComponent<engine::ui::RectTransform>()) rect->SetAsLastSibling();
  object.SetActive(true);
  // Must come before Play, which can report completion immediately; ReturnItem ignores an item
  // that is not in this list, and the toast would then never go back to the pool.
  activeItems.push_back(item);
  item->Play(message, ColorFor(bgColor), lifeTime, fadeInDuration, fadeOutDuration, slideDistance,
             [this, item] { ReturnItem(item); });
}

void PeerNotificationManager::ReturnItem(PeerNotificationItem* item) {
  auto it = std::find(activeItems.begin(), activeItems.end(), item);
  // A second return of the same toast ends here, so it cannot enter the pool twice and be handed
  // out for two notices.
  if (it == activeItems.end()) return;
  activeItems.erase(it);
  item->Kill();
  item->GetObject().SetActive(false);
  item->GetObject().SetParent(&holder->GetObject());
  pool.push_back(item);
}

}  // namespace game
