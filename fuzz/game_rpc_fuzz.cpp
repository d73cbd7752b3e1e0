// Every game's RPCs and input structures from a hostile client. A room of three peers running
// the main scene as partygame builds it (host, hostile client, honest client) on the loopback
// cloud plays one game of the catalogue; the hostile client skips its own authority checks and
// sends random and crafted bodies of the RPCs of every networked object it sees, and random
// and crafted input structures, to the host, which sends on to the honest client what it takes.
// A game joins by registering its controller template (games/games.cpp): every catalogue key
// with one is played.
//
// Input: [u8 game][records]; a record is [u8 op][u8 length][length bytes]. Checked: no crash,
// the room runs on every peer, and what the host and the honest client log stays bounded.
// The room is built once per process and kept between inputs (a game is loaded when an input
// names another, or after the last one ended), so an input may act on what earlier ones left.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/app/game_catalogue.h"
#include "core/app/game_manager.h"
#include "core/room/game_loader.h"
#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "fuzz/fuzz_check.h"
#include "net/network_object.h"
#include "net/network_runner.h"
#include "relay/loopback_cloud.h"
#include "tests/support/main_scene_peer.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

// Words a crafted body or input is made of: the values checks are most likely to miss.
uint32_t CraftedWord(uint8_t pick) {
  static const uint32_t kWords[] = {
      0,           1,    2,   3, 7, 8, 15, 16, 255, 256,
      0xFFFFFFFFu,  // -1
      0x80000000u,  // INT_MIN
      0x7FFFFFFFu,  // INT_MAX
      1000,        1001, 999,
  };
  static const float kFloats[] = {
      std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(),
      -0.0f,
      0.5f,
      1.0f,
      -1.0f,
      1e30f,
      -1e30f,
      1e-40f,
      1000.0f,
      std::numeric_limits<float>::max(),
  };
  constexpr size_t kWordCount = std::size(kWords);
  if (pick % (kWordCount + std::size(kFloats)) < kWordCount) return kWords[pick % kWordCount];
  float f = kFloats[(pick % (kWordCount + std::size(kFloats))) - kWordCount];
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// Bytes for an RPC body or an input: the record's own, or crafted words picked by them.
std::vector<uint8_t> Body(const uint8_t* bytes, size_t n, bool crafted) {
  if (!crafted) return {bytes, bytes + n};
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n; ++i) {
    uint32_t w = CraftedWord(bytes[i]);
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(w >> (8 * b)));
  }
  return out;
}

template <class F>
auto In(engine::App& app, F f) {
  engine::App::Scope scope(app);
  return f();
}

game::GamePhase Phase(engine::App& app) {
  return In(app, [] {
    return game::GameManager::I() ? game::GameManager::I()->currentGamePhase
                                  : game::GamePhase::Menu;
  });
}

bool Running(engine::App& app) {
  return In(app, [] {
    net::NetworkRunner* r = game::MatchMaker::I() ? game::MatchMaker::I()->Runner() : nullptr;
    return r && r->IsRunning();
  });
}

// The room: host, hostile client, honest client.
struct Room {
  relay::LoopbackCloud cloud{{{"eu", 20}}};
  std::vector<std::unique_ptr<engine::App>> apps;
  std::vector<size_t> logged = {0, 0, 0};
  std::vector<std::vector<std::function<void()>>> queued = {{}, {}, {}};
  int game = -1;  // the catalogue index loaded last

  engine::App& Host() { return *apps[0]; }
  engine::App& Evil() { return *apps[1]; }
  engine::App& Honest() { return *apps[2]; }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      for (auto& a : apps) a->Step(kDt);
      cloud.Advance(kDt);
    }
  }
  // Runs `f` inside peer `p`'s next frame, as its own screens and commands do (what it
  // destroys then goes at the frame's end), and steps everyone once.
  void Do(size_t p, std::function<void()> f) {
    queued[p].push_back(std::move(f));
    Frames(1);
  }
  template <class F>
  bool FramesUntil(F done, double seconds) {
    for (int i = 0; i < seconds * 60; ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }

  bool Build() {
    const char* names[] = {"Host", "Evil", "Honest"};
    for (int i = 0; i < 3; ++i) {
      apps.push_back(testsupport::MakeMainScenePeer(cloud, names[i], 31 + i));
      size_t* count = &logged[static_cast<size_t>(i)];
      apps.back()->GetLog().AddListener(
          [count](engine::LogLevel, const std::string&) { ++*count; });
      auto* pending = &queued[static_cast<size_t>(i)];
      apps.back()->AddSystem(engine::FramePhase::Input, [pending] {
        auto run = std::move(*pending);
        pending->clear();
        for (auto& f : run) f();
      });
    }
    Frames(150);  // the boot scenes
    Do(0, [] { game::MatchMaker::I()->TryHostSession(); });
    if (!FramesUntil([&] { return Phase(Host()) == game::GamePhase::Lobby; }, 20)) return false;
    std::string code =
        In(Host(), [] { return game::MatchMaker::I()->Runner()->SessionInfo().Name(); });
    for (size_t i = 1; i < apps.size(); ++i)
      Do(i, [code] { game::MatchMaker::I()->TryJoinSession(code); });
    return FramesUntil(
        [&] {
          return In(Host(), [] { return game::PlayerRegistry::CountPlayers(); }) == 3 &&
                 Phase(Evil()) == game::GamePhase::Lobby &&
                 Phase(Honest()) == game::GamePhase::Lobby;
        },
        30);
  }

  // Back in the lobby if need be, everyone ready, `index` started; false when it did not get
  // there.
  bool Load(int index) {
    if (Phase(Host()) != game::GamePhase::Lobby) {
      Do(0, [] {
        if (auto* loader = game::GameLoader::Instance()) loader->RPC_ReturnAllToLobby();
      });
      if (!FramesUntil([&] { return Phase(Host()) == game::GamePhase::Lobby; }, 10)) return false;
    }
    Frames(30);
    for (size_t i = 1; i < apps.size(); ++i)
      Do(i, [] {
        if (game::PlayerObject* me = game::PlayerObject::Local()) me->Rpc_SetReadyState(true);
      });
    if (!FramesUntil(
            [&] { return In(Host(), [] { return game::PlayerRegistry::IsAllPlayersReady(); }); },
            10))
      return false;
    Do(0, [index] {
      game::LobbyInfo::I()->currentSelectedGameIndex = index;
      game::LobbyInfo::I()->HostStartedGame();
    });
    game = index;
    // The countdown and each game's set-up.
    return FramesUntil([&] { return Phase(Host()) == game::GamePhase::Game; }, 20);
  }
};

Room* TheRoom() {
  static Room* room = nullptr;
  if (room && !(Running(room->Host()) && Running(room->Evil()) && Running(room->Honest()))) {
    delete room;
    room = nullptr;
  }
  if (!room) {
    room = new Room;
    FUZZ_CHECK(room->Build());
    In(room->Evil(),
       [] { game::MatchMaker::I()->Runner()->SkipLocalRpcAuthorityCheckForTesting(true); });
  }
  return room;
}

// The games this build plays, as catalogue indices.
std::vector<int> PlayableGames(engine::App& app) {
  std::vector<int> out;
  for (const char* key : game::kGameKeys)
    if (!game::FindGameControllerTemplate(app, key).empty())
      out.push_back(game::GameIndexOfKey(key));
  return out;
}

// Every RPC the hostile client can name, in a fixed order; with `allowed`, only those the host
// takes from it (any source, or its own objects' input authority), whose bodies run there.
std::vector<net::RpcBase*> Rpcs(net::NetworkRunner& runner, bool allowed) {
  std::vector<net::RpcBase*> out;
  for (net::NetworkObject* obj : runner.Objects())
    for (net::NetworkBehaviour* b : obj->Behaviours())
      for (net::RpcBase* rpc : b->Rpcs()) {
        bool mine = rpc->Sources() == net::RpcSources::All ||
                    (rpc->Sources() == net::RpcSources::InputAuthority &&
                     obj->InputAuthority() == runner.LocalPlayer());
        if (!allowed || mine) out.push_back(rpc);
      }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Room* room = TheRoom();
  std::vector<int> games = PlayableGames(room->Host());
  FUZZ_CHECK(!games.empty());
  int index = games[data[0] % games.size()];
  if (room->game != index || Phase(room->Host()) != game::GamePhase::Game) {
    // A game that does not start (the room went quiet, a peer fell behind) is given up on:
    // the next input builds the room again.
    if (!room->Load(index)) {
      return 0;
    }
  }
  net::NetworkRunner* evil = In(room->Evil(), [] { return game::MatchMaker::I()->Runner(); });
  std::vector<uint8_t> input;
  In(room->Evil(), [&] {
    evil->EditInputForTesting([&input](net::NetworkInput& in) {
      if (!input.empty()) in.SetBytes(input);
    });
  });
  std::vector<size_t> before = room->logged;
  size_t records = 0;

  size_t i = 1;
  while (i + 2 <= size) {
    uint8_t op = data[i];
    size_t len = std::min<size_t>(data[i + 1], size - i - 2);
    const uint8_t* arg = data + i + 2;
    i += 2 + len;
    ++records;
    switch (op % 8) {
      case 0:
      case 1:
      case 2: {
        // An RPC: of any object, or one the host takes from this client (its body runs there,
        // and what it takes goes on to the honest client); the first two bytes pick it, the
        // rest is its body, as it is or made of crafted words.
        if (len < 2 || !evil->IsRunning()) break;
        std::vector<net::RpcBase*> rpcs =
            In(room->Evil(), [&] { return Rpcs(*evil, op % 8 != 0); });
        if (rpcs.empty()) break;
        net::RpcBase* rpc = rpcs[(arg[0] | arg[1] << 8) % rpcs.size()];
        std::vector<uint8_t> body = Body(arg + 2, len - 2, op % 8 == 1);
        if (body.size() + net::kRpcHeaderBytes > net::kMaxRpcBytes)
          body.resize(net::kMaxRpcBytes - net::kRpcHeaderBytes);
        In(room->Evil(), [&] { evil->SendRawRpcForTesting(*rpc, body); });
        break;
      }
      case 3:
      case 4: {
        // An input structure, sent every tick from now on.
        input = Body(arg, len, op % 8 == 4);
        if (input.size() > net::NetworkInput::kMaxSize) input.resize(net::NetworkInput::kMaxSize);
        break;
      }
      case 5:
        input.clear();
        break;
      default:
        room->Frames(1 + static_cast<int>(len % 16));
        break;
    }
  }
  room->Frames(10);
  In(room->Evil(), [&] { evil->EditInputForTesting({}); });

  FUZZ_CHECK(Running(room->Host()));
  FUZZ_CHECK(Running(room->Honest()));
  // A few lines for what happened, within the warning limits for what was refused; never a
  // line for every call.
  for (size_t p : {0u, 2u}) FUZZ_CHECK(room->logged[p] - before[p] <= 300 + records / 8);
  return 0;
}
