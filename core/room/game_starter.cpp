/*
 * Refreshes the ping label on each Update, turning the runner's round-trip seconds into
 * milliseconds: 0.05 shows as "Ping: 50.00 ms".
 */
#include "core/room/game_starter.h"

#include "engine/text.h"
#include "engine/text_label.h"
#include "net/network_runner.h"

namespace game {

void GameStarter::Update() {
  net::NetworkRunner* runner = Runner();
  if (!runner) return;
  ping = runner->GetPlayerRtt(runner->LocalPlayer()) * 1000.0;
  if (pingText) pingText->text = engine::text::Format("Ping: {0:F2} ms", ping);
}

}  // namespace game
