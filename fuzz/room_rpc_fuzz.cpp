// The room's RPCs with peer data in them (nicknames, avatar and level indices, ready flags,
// notices), sent by a client that skips its own authority checks to a host and an honest
// client on the loopback cloud. Input: records [u8 op][u8 length][bytes]: the op picks the
// RPC, the bytes give its arguments. Checked: no crash, the room still runs, and what every
// peer shows stays within its bounds.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/app/audio_service.h"
#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/game_loader.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/room/room_templates.h"
#include "core/room/screen_hooks.h"
#include "core/room/service_hooks.h"
#include "core/room/session_hooks.h"
#include "engine/app.h"
#include "engine/audio.h"
#include "engine/preferences.h"
#include "fuzz/fuzz_check.h"
#include "net/network_config.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"

namespace {

// Runs three peers in one process, each with its own app, against one loopback cloud. The setup
// brings all of them into the lobby before the first record is read. Each record then either sends
// one RPC from the evil peer or lets simulated time pass, and time only passes through the frames
// helper, so RPCs wait until a frame record or the closing frames. At the end the host must still
// be running with nicknames of bounded size.
constexpr double kDt = 1.0 / 60.0;

// The screens and the session manager, as far as the room calls them: they do nothing.
struct Quiet : game::IConnectingOverlay,
               game::IPeerNotifications,
               game::ICountDownUI,
               game::IGameCardsCarousel,
               game::IGameSettingsPopUps,
               game::IGameSettingsPopUp,
               game::IRoomSession,
               game::ISocialEventsManager,
               net::INetworkRunnerCallbacks {
  void ShowLoading(const std::string&) override {}
  void HideLoading() override {}
  void ShowNotification(const std::string& message, game::NotificationBgColor) override {
    // Notification text can contain strings from a peer's RPC, so its size is checked at the point
    // where a screen would show it.
    FUZZ_CHECK(message.size() < 4096);
  }
  void ShowUI() override {}
  void HideUI() override {}
  void UpdateCountDown(std::optional<float>) override {}
  void SelectGame(int, bool) override {}
  int CurrentSelectedGame() const override { return 0; }
  void OpenGameSettingsPopUp(int, bool) override {}
  IGameSettingsPopUp* CurrentOpenPopUp() override { return nullptr; }
  void UpdateLevelProgressionUI(int, bool) override {}
  void BackInvoked() override {}
  void SetLevelSelected(int) override {}
  void SetThemeSelected(int) override {}
  void HandleNavigationButton() override {}
  game::RoomLobbyType CurrentLobbyType() const override { return game::RoomLobbyType::Private; }
  game::PlayerLobbyConnectType LocalPlayerLobbyConnectType() const override {
    return game::PlayerLobbyConnectType::Host;
  }
  void SetRoomPrivate(bool) override {}
  void CloseMatchmakingBecauseGameStarted() override {}
  void MarkIntentionalEndShutdown() override {}
  void LogMultiplayerContentViewed() override {}
  // The session layer spawns the room's manager object on the host's own join.
  void OnPlayerJoined(net::NetworkRunner* runner, net::PlayerRef player) override {
    // Every peer registers a Quiet, so the server test keeps clients from spawning the object, and
    // the local-player test keeps the host from spawning another one for each later join.
    if (runner->IsServer() && player == runner->LocalPlayer())
      runner->Spawn(game::kRoomManagerTemplateId, glm::vec3(0.0f),
                    glm::quat(1.0f, 0.0f, 0.0f, 0.0f), player);
  }
};

// One peer of the room. The constructor fills the app with the managers and singletons the room
// code looks up, Start creates the runner, and In runs code on the peer's behalf afterwards.
struct RoomPeer {
  Quiet quiet;
  game::Audio::ClipTable clips;
  std::unique_ptr<engine::App> app;
  net::NetworkRunner* runner = nullptr;

  RoomPeer(const std::string& name, relay::LoopbackCloud& cloud) {
    engine::AppOptions opts;
    opts.name = name;
    app = std::make_unique<engine::App>(opts);
    engine::App::Scope scope(*app);
    auto& cfg = net::NetworkConfig::Of(*app);
    cfg.SetTransport(cloud.Transport());
    cfg.FixedRegion = "eu";
    game::RegisterRoomTemplates(cfg);
    app->Prefs().SetString("Nickname", name);
    // One silent clip of ten samples per sound type, so that the table has an entry for each type
    // index.
    for (int i = 0; i < game::Audio::kSoundTypeCount; ++i)
      clips.push_back(engine::AudioClip::Create("s", 10, 1, std::vector<float>(10)));
    app->CreateObject("GameManager").AddComponent<game::GameManager>();
    app->CreateObject("EventManager").AddComponent<game::EventManager>();
    app->CreateObject("ResourcesManager").AddComponent<game::ResourcesManager>();
    app->CreateObject("AudioService")
        .AddComponent<game::Audio::AudioService>(clips, game::Audio::ClipTable{});
    app->SetSingleton<game::IRoomSession>(&quiet);
    app->SetSingleton<game::ISocialEventsManager>(&quiet);
    app->SetSingleton<game::IConnectingOverlay>(&quiet);
    app->SetSingleton<game::IPeerNotifications>(&quiet);
    app->SetSingleton<game::ICountDownUI>(&quiet);
    app->SetSingleton<game::IGameCardsCarousel>(&quiet);
    app->SetSingleton<game::IGameSettingsPopUps>(&quiet);
  }
  // The app was given plain pointers to quiet, as singletons and as runner callbacks, so it has to
  // go while quiet still exists.
  ~RoomPeer() { app.reset(); }

  engine::Task<net::StartGameResult> Start(bool host) {
    engine::App::Scope scope(*app);
    net::NetworkRunnerTemplate tmpl;
    runner = &tmpl.Instantiate(*app, host ? "HostRunner_ROOM1" : "ClientRunner_ROOM1");
    runner->AddCallbacks(&quiet);
    net::StartGameArgs args;
    args.Mode = host ? net::GameMode::Host : net::GameMode::Client;
    args.SessionName = "ROOM1";
    if (!host) args.ConnectionToken = {'2', '|', '1', '.', '0', '|', '0'};
    return runner->StartGame(args);
  }
  template <class F>
  void In(F&& f) {
    // Calls such as PlayerObject::Local() take no app argument, and three apps share the process;
    // the scope decides whose objects they find.
    engine::App::Scope scope(*app);
    f();
  }
};

// Reads up to four bytes in the machine's byte order and leaves missing ones zero. On a
// little-endian machine the bytes 05 01 give 261, and an empty argument gives 0.
int32_t Int(const uint8_t* p, size_t n) {
  uint32_t v = 0;
  std::memcpy(&v, p, std::min<size_t>(n, 4));
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  relay::LoopbackCloud cloud({{"eu", 0}});
  RoomPeer host("Host", cloud), evil("Evil", cloud), honest("Honest", cloud);
  std::vector<RoomPeer*> all{&host, &evil, &honest};
  auto frames = [&](int n) {
    // Apps and cloud advance by the same step, so the peers and the link between them keep one
    // common clock.
    for (int i = 0; i < n; ++i) {
      for (RoomPeer* p : all) p->app->Step(kDt);
      cloud.Advance(kDt);
    }
  };
  auto started = host.Start(true);
  // The host gets a head start because the clients join by the name of the session it creates.
  frames(3);
  auto evilStart = evil.Start(false);
  auto honestStart = honest.Start(false);
  // Waits at most 120 frames, which is two simulated seconds, and stops as soon as both joins have
  // completed.
  for (int i = 0; i < 120 && !(evilStart.IsCompleted() && honestStart.IsCompleted()); ++i)
    frames(1);
  // Nothing has been read from the input yet, so a failure here comes from the setup and not from
  // a record.
  FUZZ_CHECK(started.IsCompleted() && started.Result().Ok);
  FUZZ_CHECK(evilStart.IsCompleted() && evilStart.Result().Ok);
  frames(10);
  for (RoomPeer* p : all)
    p->In([&] { p->app->Singleton<game::GameManager>()->ChangeGameState(game::GamePhase::Lobby); });
  frames(2);
  // Switched on only after the join, so that the setup itself runs under the normal rules.
  evil.runner->SkipLocalRpcAuthorityCheckForTesting(true);

  size_t i = 0;
  while (i + 2 <= size) {
    uint8_t op = data[i];
    // A length that runs past the input is cut to what is left. The bytes 00 09 41 42 43 give op 0
    // and min(9, 3) = 3 argument bytes: the text "ABC" and, as 0x41 is odd, a true flag, so the
    // evil peer sends Rpc_SetNickname("ABC", true).
    size_t len = std::min<size_t>(data[i + 1], size - i - 2);
    const uint8_t* arg = data + i + 2;
    i += 2 + len;
    std::string text(reinterpret_cast<const char*>(arg), len);
    int32_t n = Int(arg, len);
    bool flag = len && (arg[0] & 1);
    // This op sends nothing and runs one to eight frames, so the input also decides how RPCs are
    // grouped in time. With ten argument bytes it runs 1 + 10 % 8 = 3 frames.
    if (op % 16 == 15) {
      frames(1 + static_cast<int>(len % 8));
      continue;
    }
    evil.In([&] {
      // Looked up again for each record, since frames run in between can change which objects
      // exist; a null one just skips the RPC.
      game::PlayerObject* me = game::PlayerObject::Local();
      auto* lobby = evil.app->Singleton<game::LobbyInfo>();
      auto* loader = evil.app->Singleton<game::GameLoader>();
      auto* registry = evil.app->Singleton<game::PlayerRegistry>();
      switch (op % 16) {
        case 0:
          if (me) me->Rpc_SetNickname(text, flag);
          break;
        case 1:
          if (me) me->Rpc_RequestAvatarIndex(n);
          break;
        case 2:
          if (me) me->Rpc_SetAvatarIndex(n);
          break;
        case 3:
          if (me) me->Rpc_ServerSetAvatarIndex(n);
          break;
        case 4:
          if (me) me->Rpc_SetReadyState(flag);
          break;
        case 5:
          if (me) me->Rpc_ToggleReadyState();
          break;
        case 6:
          if (me) me->RPC_OnPlayerReturnedLobbyWillingly();
          break;
        case 7:
          if (lobby) lobby->RPC_SelectedLevelOnUI(n);
          break;
        case 8:
          if (lobby) lobby->RPC_SelectedThemeOnUI(n);
          break;
        case 9:
          if (lobby) lobby->RPC_HostOpenedGameSettingsPopUp(n, flag, !flag);
          break;
        case 10:
          if (lobby) lobby->RPC_OnHostOpenedLevelSelectionUI(n, flag);
          break;
        case 11:
          // The second number comes from the bytes after the fourth, so six bytes split into four
          // and two. The length test matters: with fewer than four bytes, len - 4 would wrap
          // around and Int would read past the record.
          if (loader) loader->RPC_LoadGame(n, len > 4 ? Int(arg + 4, len - 4) : 0);
          break;
        case 12:
          if (loader) loader->RPC_ReturnAllToLobby();
          break;
        case 13:
          if (registry) registry->RPC_JoinNotification(text);
          break;
        // Only op 14 gets here, because 15 was handled before the switch.
        default:
          if (registry) registry->RPC_LeftNotification(text, flag);
          break;
      }
    });
  }
  // Gives the last RPCs time to arrive and take effect before the checks.
  frames(10);
  FUZZ_CHECK(host.runner->IsRunning());
  host.In([&] {
    // The size is in bytes, and UTF-8 needs up to four of them for one character, hence the factor
    // 4.
    for (game::PlayerObject* p : game::PlayerRegistry::Players())
      FUZZ_CHECK(p->Nickname->Value().size() <= 4 * game::kNicknameMaxLength);
  });
  return 0;
}
