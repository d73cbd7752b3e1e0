/*
 * Turns what a peer's component goes through into text lines that a test can compare. Property
 * callbacks, RPC bodies and the spawn and despawn hooks all end in Note, which finds the log
 * through the component's own App; the tick hook updates plain fields instead, to be read
 * directly. RegisterProbe ties the template ids to functions that build the objects, so it has to
 * fill the NetworkConfig before anything is spawned by id.
 */
#pragma once

// A networked component with one property of each kind and one RPC per direction, used by the
// multi-peer tests. What it sees goes to its App's TestLog.

#include <string>
#include <vector>

#include "engine/app.h"
#include "net/network_runner.h"
#include "net/network_transform.h"

namespace nettest {

struct TestLog {
  std::vector<std::string> lines;
  bool Has(const std::string& l) const {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
  size_t Count(const std::string& l) const {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), l));
  }
};

inline TestLog& LogOf(engine::App& app) {
  return app.State<TestLog>();
}

struct PadInput {
  int32_t move = 0;
  net::NetworkButtons buttons;
};

class Probe : public net::NetworkBehaviour {
 public:
  using S = net::RpcSources;
  using T = net::RpcTargets;

  // Only score and ready name a callback; a change to another property leaves no line in the log.
  net::Networked<int> score{this, &Probe::OnScore};
  net::Networked<float> speed{this};
  net::Networked<bool> ready{this, &Probe::OnReady};
  net::Networked<uint8_t> slot{this};
  net::Networked<net::PlayerRef> owner{this};
  net::Networked<glm::vec3> where{this};
  net::Networked<glm::quat> facing{this};
  net::Networked<net::NetworkString<16>> nick{this};
  net::NetworkedRef<Probe> other{this};
  net::Networked<net::NetworkArray<int, 4>> cells{this};
  net::Networked<net::NetworkDictionary<net::PlayerRef, int, 8>> table{this};
  net::Networked<net::TickTimer> timer{this};

  // Called with 1 and "a" it logs "HostToAll 1 a from ...", then calls itself with 2 and "nested";
  // that body logs its own line and stops, because 2 fails the test for 1.
  net::Rpc<int, std::string> RPC_HostToAll{
      this, "RPC_HostToAll", S::StateAuthority, T::All,
      [this](int v, const std::string& s, const net::RpcInfo& info) {
        Note("HostToAll " + std::to_string(v) + " " + s + " from " + info.Source.ToString());
        // The body's own RPCs follow it on every peer.
        if (v == 1) RPC_HostToAll(2, "nested");
      }};
  net::Rpc<int> RPC_OwnerToHost{
      this, "RPC_OwnerToHost", S::InputAuthority, T::StateAuthority,
      [this](int v, const net::RpcInfo& info) {
        Note("OwnerToHost " + std::to_string(v) + " from " + info.Source.ToString());
      }};
  net::Rpc<int> RPC_OwnerToAll{
      this, "RPC_OwnerToAll", S::InputAuthority, T::All, [this](int v, const net::RpcInfo& info) {
        Note("OwnerToAll " + std::to_string(v) + " from " + info.Source.ToString());
      }};
  net::Rpc<> RPC_AnyToHost{
      this, "RPC_AnyToHost", S::All, T::StateAuthority,
      [this](const net::RpcInfo& info) { Note("AnyToHost from " + info.Source.ToString()); }};
  net::Rpc<int> RPC_HostToOwner{this, "RPC_HostToOwner", S::StateAuthority, T::InputAuthority,
                                [this](int v) { Note("HostToOwner " + std::to_string(v)); }};
  // Logs the element count alone, so a large vector still gives a short line: 300 elements read
  // "Sized 300".
  net::Rpc<std::vector<int>, std::string> RPC_Sized{
      this, "RPC_Sized", S::StateAuthority, T::All,
      [this](const std::vector<int>& v, const std::string&) {
        Note("Sized " + std::to_string(v.size()));
      }};

  int ticks = 0;
  PadInput lastInput;
  // Overwritten on each tick, so it tells about the latest one only.
  bool hadInput = false;

  void Spawned() override {
    Note("spawned " + std::to_string(Object()->Id()) + " score=" + std::to_string(score.Get()));
  }
  // Takes the id from Object(), which must still be valid during the call. For id 7 the line is
  // "despawned 7 state" or "despawned 7 gone", as hasState decides.
  void Despawned(net::NetworkRunner*, bool hasState) override {
    Note("despawned " + std::to_string(Object()->Id()) + (hasState ? " state" : " gone"));
  }
  void FixedUpdateNetwork() override {
    ++ticks;
    hadInput = GetInput(lastInput);
  }
  void OnScore() { Note("score " + std::to_string(score.Get())); }
  void OnReady() { Note(std::string("ready ") + (ready.Get() ? "1" : "0")); }

  void Note(const std::string& s) { LogOf(GetApp()).lines.push_back(s); }
};

// Tests spawn by these ids, so a fixture that adds a template needs an unused value, as
// kBodyTemplate does with 40.
enum : net::NetworkPrefabId { kProbeTemplate = 1, kPlainTemplate = 2, kMoverTemplate = 3 };

inline void RegisterProbe(net::NetworkConfig& cfg) {
  cfg.RegisterTemplate(kProbeTemplate, "Probe",
                       [](engine::SceneObject& o) { o.AddComponent<Probe>(); });
  cfg.RegisterTemplate(kPlainTemplate, "Plain", nullptr);
  cfg.RegisterTemplate(kMoverTemplate, "Mover", [](engine::SceneObject& o) {
    o.AddComponent<net::NetworkTransform>();
    o.AddComponent<Probe>();
  });
}

}  // namespace nettest
