/*
 * Sends sample notices to PeerNotificationManager, either from debug keys or from a routine
 * started with the component. Everything goes through Show, which drops the notice when no manager
 * exists.
 */
#include "ui/hud/peer_notification_tester.h"

#include "engine/app.h"
#include "engine/debug_keys.h"
#include "engine/input.h"
#include "ui/hud/peer_notification_manager.h"

namespace game {

void PeerNotificationTester::Show(const std::string& message, NotificationBgColor color) {
  if (auto* manager = PeerNotificationManager::I()) manager->ShowNotification(message, color);
}

void PeerNotificationTester::ShowNext() {
  if (sampleMessages.empty() || colors.empty()) return;
  // One counter walks both lists, each wrapped at its own length. With 8 messages and 6 colours,
  // counter 8 gives message 0 again but colour 2, so the pairs vary.
  const int i = counter_++;
  Show(sampleMessages[i % sampleMessages.size()], colors[i % colors.size()]);
}

void PeerNotificationTester::Start() {
  if (autoStartTest) StartRoutine(AutoTest());
}

void PeerNotificationTester::Update() {
  if (!engine::kDebugKeys) return;
  const engine::Input& input = GetApp().GetInput();
  if (input.GetKeyDown(engine::Key::N)) ShowNext();
  if (input.GetKeyDown(engine::Key::B)) StartRoutine(Burst());
  if (input.GetKeyDown(engine::Key::Num1))
    Show("player11 joined the room", NotificationBgColor::Green);
  if (input.GetKeyDown(engine::Key::Num2)) Show("player04 left the room", NotificationBgColor::Red);
  if (input.GetKeyDown(engine::Key::Num3)) Show("Host started the game", NotificationBgColor::Blue);
  if (input.GetKeyDown(engine::Key::Num4)) Show("Waiting for host", NotificationBgColor::Yellow);
  if (input.GetKeyDown(engine::Key::Num5))
    Show("New round is starting", NotificationBgColor::Purple);
}

engine::Routine PeerNotificationTester::Burst() {
  // The eight start within about 0.84 s, less than one toast's default life, so they are all alive
  // together and the manager has to go beyond its five prewarmed items.
  for (int i = 0; i < 8; ++i) {
    ShowNext();
    co_await engine::WaitSeconds(0.12);
  }
}

engine::Routine PeerNotificationTester::AutoTest() {
  // Has no end of its own; interval is read on every pass, so a changed value applies from the
  // next wait.
  for (;;) {
    ShowNext();
    co_await engine::WaitSeconds(interval);
  }
}

}  // namespace game
