#pragma once

namespace game {

class EventManager;

// The handlers a screen adds on the App's event hub, all on behalf of one owner: added at most
// once, and removed together from the hub they were added to, while it is still the App's.
class HubSubscription {
 public:
  explicit HubSubscription(const void* owner) : owner_(owner) {}
  HubSubscription(const HubSubscription&) = delete;
  HubSubscription& operator=(const HubSubscription&) = delete;

  // The hub to add the handlers to (with the owner); null when they are in already or there is
  // no hub.
  EventManager* Begin();
  void End();

 private:
  const void* owner_;
  EventManager* hub_ = nullptr;
};

}  // namespace game
