#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/room/screen_hooks.h"
#include "engine/component.h"

namespace engine::ui {
class Canvas;
class RectTransform;
}  // namespace engine::ui

namespace game {

class PeerNotificationItem;

// Pooled toast notices on the local peer, stacked under `holder` in the order shown.
// The first one in an App becomes I() and the room's notification hook; a second
// one destroys its own object.
class PeerNotificationManager : public engine::Component, public IPeerNotifications {
 public:
  static PeerNotificationManager* I();

  engine::ui::RectTransform* holder = nullptr;
  // Makes one idle toast under the holder.
  std::function<PeerNotificationItem&(engine::ui::RectTransform& holder)> itemTemplate;
  int prewarmCount = 5;
  float lifeTime = 2.5f;
  float fadeInDuration = 0.18f;
  float fadeOutDuration = 0.28f;
  float slideDistance = 80;
  glm::vec4 darkColor{0.08f, 0.09f, 0.13f, 1};
  glm::vec4 greenColor{0.15f, 0.65f, 0.35f, 1};
  glm::vec4 redColor{0.85f, 0.22f, 0.25f, 1};
  glm::vec4 blueColor{0.18f, 0.42f, 0.95f, 1};
  glm::vec4 yellowColor{0.95f, 0.68f, 0.18f, 1};
  glm::vec4 purpleColor{0.55f, 0.28f, 0.95f, 1};
  std::deque<PeerNotificationItem*> pool;
  std::vector<PeerNotificationItem*> activeItems;

  // A holder stacking toasts where they cover no control (PeerNotificationPlacement), with
  // the manager on it.
  static PeerNotificationManager& Create(engine::ui::Canvas& canvas);

  void ShowNotification(const std::string& message, NotificationBgColor bgColor) override;
  // The background for a colour value; unknown values get the dark one.
  glm::vec4 ColorFor(NotificationBgColor bgColor) const;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void Prewarm();
  PeerNotificationItem* NewItem();
  void ReturnItem(PeerNotificationItem* item);

  bool primary_ = false;
  bool prewarmed_ = false;
};

}  // namespace game
