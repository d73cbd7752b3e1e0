#pragma once

#include <string>
#include <vector>

#include "core/room/screen_hooks.h"
#include "engine/component.h"
#include "engine/routine.h"

namespace game {

// Development tool: fires sample toasts from the keyboard in debug builds (N the next sample,
// B a burst of 8, keys 1 to 5 fixed notices); with autoStartTest one sample every `interval`.
class PeerNotificationTester : public engine::Component {
 public:
  std::vector<std::string> sampleMessages{"player11 joined the room", "player04 left the room",
                                          "Host started the game",    "Waiting for host",
                                          "New round is starting",    "player08 is ready",
                                          "Room code copied",         "Connection is unstable"};
  std::vector<NotificationBgColor> colors{NotificationBgColor::Green,  NotificationBgColor::Red,
                                          NotificationBgColor::Blue,   NotificationBgColor::Yellow,
                                          NotificationBgColor::Purple, NotificationBgColor::Dark};
  bool autoStartTest = false;
  float interval = 0.6f;

  // The next sample with the next colour.
  void ShowNext();

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Routine Burst();
  engine::Routine AutoTest();
  static void Show(const std::string& message, NotificationBgColor color);

  int counter_ = 0;
};

}  // namespace game
