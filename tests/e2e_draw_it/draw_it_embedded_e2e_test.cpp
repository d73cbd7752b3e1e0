// A whole level of the drawing game with two headless partygame processes through the embedded
// relay (the first app serves it, the second finds it) and the host's in-process local judge.
// Run alone: another app's embedded relay on the same port would take the second app.

#include "tests/e2e_draw_it/draw_it_e2e_fixture.h"

namespace e2edraw {
namespace {

TEST_F(DrawItEndToEnd, ALevelThroughTheEmbeddedRelayWithTheLocalJudge) {
  ChildProcess& host = Game("Hosty", {"--host"});
  PlayALevel(host, {}, host);
}

}  // namespace
}  // namespace e2edraw
