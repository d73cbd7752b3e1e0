#pragma once

// A room on the loopback cloud with the voice call: every peer of the room fixture also gets
// the call's templates, its hub, the permission manager and the call control panel with the
// permission popup on a canvas. Each peer records the hub's events as text lines.

#include <string>
#include <tuple>
#include <vector>

#include "call/app_permission_manager.h"
#include "call/call_screens.h"
#include "call/call_setup.h"
#include "call/local_video_call_controller.h"
#include "call/networked_video_call_controller.h"
#include "call/permission_popup_view.h"
#include "call/player_voice_level_tracker.h"
#include "call/player_voice_runtime.h"
#include "call/ui_call_control_panel.h"
#include "call/veltro_live_target_replicator.h"
#include "call/voice_recorder.h"
#include "call/voice_speaker.h"
#include "engine/audio_stream_source.h"
#include "engine/platform.h"
#include "engine/ui/canvas.h"
#include "tests/support/room_fixture.h"

namespace calltest {

using roomtest::RoomPeer;

struct CallPeer {
  RoomPeer* room = nullptr;
  std::vector<std::string> events;

  engine::App& App() { return *room->app; }
  template <class F>
  decltype(auto) In(F&& f) {
    return room->In(std::forward<F>(f));
  }
  int Id() const { return room->Me().PlayerId(); }
  game::LocalVideoCallController& Hub() {
    return *App().Singleton<game::LocalVideoCallController>();
  }
  game::NetworkedVideoCallController* Call() {
    return App().Singleton<game::NetworkedVideoCallController>();
  }
  game::UI_CallControlPanel& Panel() { return *App().Singleton<game::UI_CallControlPanel>(); }
  game::AppPermissionManager& Permissions() {
    return *App().Singleton<game::AppPermissionManager>();
  }
  engine::Permissions& System() { return App().GetPlatform().Permissions(); }
  // A component on the object of the player with this id, as this peer sees it.
  template <class T>
  T* On(int playerId) {
    for (auto* r : App().FindObjectsOfType<game::VeltroLiveTargetReplicator>())
      if (r->playerID == playerId) return r->GetObject().GetComponent<T>();
    return nullptr;
  }
  size_t Count(const std::string& e) const {
    return static_cast<size_t>(std::count(events.begin(), events.end(), e));
  }
  bool Has(const std::string& e) const { return Count(e) > 0; }
};

class CallFixture : public roomtest::RoomFixture {
 protected:
  CallPeer& AddCallPeer(const std::string& name) {
    RoomPeer& room = AddPeer(name, name);
    auto cp = std::make_unique<CallPeer>();
    CallPeer* p = cp.get();
    p->room = &room;
    engine::App& app = *room.app;
    engine::App::Scope scope(app);
    game::CreateCallManagers(app);
    engine::ui::Canvas& canvas = engine::ui::CreateCanvas(app, "Canvas");
    game::CreateCallControlPanel(canvas.GetObject());
    game::CreatePermissionPopup(canvas.GetObject());
    auto& hub = p->Hub();
    auto note = [p](std::string e) { p->events.push_back(std::move(e)); };
    hub.OnVideoCallStarted.Add([note] { note("started"); });
    hub.OnVideoCallEnded.Add([note] { note("ended"); });
    hub.OnPlayerJoinedToCall.Add([note](int id) { note("joined " + std::to_string(id)); });
    hub.OnPlayerLeftTheCall.Add([note](int id) { note("left " + std::to_string(id)); });
    hub.OnPlayerMicStateChanged.Add(
        [note](int id, bool on) { note("mic " + std::to_string(id) + (on ? " on" : " off")); });
    hub.OnPlayerInCallStateChanged.Add(
        [note](int id, bool on) { note("incall " + std::to_string(id) + (on ? " on" : " off")); });
    hub.OnLobbyDisbanded.Add([note] { note("disbanded"); });
    callPeers_.push_back(std::move(cp));
    return *p;
  }

  // A host and two clients, joined in that order and settled.
  std::tuple<CallPeer&, CallPeer&, CallPeer&> Room(const std::string& host, const std::string& a,
                                                   const std::string& b) {
    CallPeer& h = AddCallPeer(host);
    CallPeer& pa = AddCallPeer(a);
    CallPeer& pb = AddCallPeer(b);
    Host(h);
    Join(pa);
    Join(pb);
    Frames(10);
    return {h, pa, pb};
  }

  void Host(CallPeer& p) { RoomFixture::Host(*p.room); }
  void Join(CallPeer& p) { RoomFixture::Join(*p.room); }
  void Leave(CallPeer& p) { RoomFixture::Leave(*p.room); }

  std::vector<std::unique_ptr<CallPeer>> callPeers_;
};

}  // namespace calltest
