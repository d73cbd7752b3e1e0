/*
 * Declares the component that shares one hider's paint between peers. Hits enter through
 * HandleHitPoint and HandleHitLine, travel by a request to the host and a broadcast to all, and
 * end in ReceivePoint or ReceiveLine. Brush colour and size go straight from the painter to all
 * peers and set the state that later strokes are drawn with. The history, its served set and the
 * stroke allowance matter only on the host, while the paint input flags matter only to the
 * painter.
 */
#pragma once

#include <deque>
#include <set>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/world/mesh_paint.h"
#include "games/paint_hide/game_logic.h"
#include "games/paint_hide/paint_stroke_record.h"
#include "net/network_behaviour.h"
#include "net/rpc.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace game::PaintAndSeek {

class HiderPlayerController;

// Sends the hider's own paint hits to every peer: a client sends each hit to the host, the host
// checks it and broadcasts it, every peer but the painter replays it into its copy's receivers
// (the brush), in the character root's space, so the stroke lands on the same spot whatever the
// copy's pose. Colour and size travel as RPCs of their own.
class HiderNetworkPainter : public net::NetworkBehaviour,
                            public engine::IPaintPointReceiver,
                            public engine::IPaintLineReceiver {
 public:
  // The normalised slider size maps linearly onto this range, and radii from the history are
  // clamped to it.
  float minPaintRadius = 0.04f;
  float maxPaintRadius = 0.3f;
  engine::PaintPointerSource* TouchInput = nullptr;
  engine::PaintPointerSource* MouseInput = nullptr;
  engine::MeshPaintHitScreen* hitScreen = nullptr;
  engine::MeshPaintBrush* paintSphere = nullptr;
  engine::Transform* paintSizeSphere = nullptr;
  // Strokes are sent in this transform's space. If left null, Spawned picks the topmost ancestor.
  engine::Transform* paintSpaceRoot = nullptr;
  // These two switches stop only the sending of own hits; received strokes are still replayed.
  bool synchronizePoints = true;
  bool synchronizeLines = true;
  bool debugLogs = false;
  engine::Camera* hiderCamera = nullptr;
  float previewMaxDistance = 100;
  // Lifts the preview off the surface along its normal.
  float previewSurfaceOffset = 0.01f;

  // What the host takes from a painter: stroke points inside this box of the root's space, at
  // most strokesPerSecond on average (bursts up to strokeBurst), and a bounded history.
  glm::vec3 boundsMin{-1.2f, -0.3f, -1.2f};
  // Both ends of a line must lie inside: a point at height 2.4 passes, one at 2.5 is refused.
  glm::vec3 boundsMax{1.2f, 2.4f, 1.2f};
  float strokesPerSecond = 45;
  // Doubles as the starting allowance and the cap of the refill. Below 1, no stroke request would
  // ever pass.
  float strokeBurst = 90;
  // Beyond this count the oldest records are dropped, so late copies then miss the earliest paint.
  size_t maxHistory = 3000;

  // Targets all peers, the host included, since the host's handler also records the brush change.
  net::Rpc<glm::vec4> RPC_ColorChanged{this, "RPC_ColorChanged", net::RpcSources::InputAuthority,
                                       net::RpcTargets::All,
                                       [this](const glm::vec4& c) { return ColorChanged(c); }};
  net::Rpc<float> RPC_PaintSizeChanged{this, "RPC_PaintSizeChanged",
                                       net::RpcSources::InputAuthority, net::RpcTargets::All,
                                       [this](float s) { return PaintSizeChanged(s); }};
  // Positions and rotations are in root space here, as in the other stroke RPCs. The handler runs
  // on the host alone and is the only one that checks strokes.
  net::Rpc<bool, int32_t, float, int32_t, glm::vec3, glm::quat> RPC_RequestPaintPoint{
      this, "RPC_RequestPaintPoint", net::RpcSources::InputAuthority,
      net::RpcTargets::StateAuthority,
      [this](bool pv, int32_t pr, float pe, int32_t sd, const glm::vec3& p, const glm::quat& q,
             const net::RpcInfo& info) { RequestPoint(pv, pr, pe, sd, p, q, info); }};
  // Only the host may send this, so a client's stroke reaches the other peers only through
  // RequestPoint.
  net::Rpc<bool, int32_t, float, int32_t, glm::vec3, glm::quat> RPC_BroadcastPaintPoint{
      this, "RPC_BroadcastPaintPoint", net::RpcSources::StateAuthority, net::RpcTargets::All,
      [this](bool pv, int32_t pr, float pe, int32_t sd, const glm::vec3& p, const glm::quat& q) {
        ReceivePoint(pv, pr, pe, sd, p, q);
      }};
  net::Rpc<bool, int32_t, float, int32_t, glm::vec3, glm::vec3, glm::quat, bool>
      RPC_RequestPaintLine{
          this, "RPC_RequestPaintLine", net::RpcSources::InputAuthority,
          net::RpcTargets::StateAuthority,
          [this](bool pv, int32_t pr, float pe, int32_t sd, const glm::vec3& a, const glm::vec3& b,
                 const glm::quat& q, bool clip,
                 const net::RpcInfo& info) { RequestLine(pv, pr, pe, sd, a, b, q, clip, info); }};
  net::Rpc<bool, int32_t, float, int32_t, glm::vec3, glm::vec3, glm::quat, bool>
      RPC_BroadcastPaintLine{
          this, "RPC_BroadcastPaintLine", net::RpcSources::StateAuthority, net::RpcTargets::All,
          [this](bool pv, int32_t pr, float pe, int32_t sd, const glm::vec3& a, const glm::vec3& b,
                 const glm::quat& q, bool clip) { ReceiveLine(pv, pr, pe, sd, a, b, q, clip); }};
  // A peer whose copy spawned asks the host for the paint so far; the host answers the asker.
  net::Rpc<> RPC_RequestPaintHistory{this, "RPC_RequestPaintHistory", net::RpcSources::All,
                                     net::RpcTargets::StateAuthority,
                                     [this](const net::RpcInfo& info) { HistoryRequested(info); }};
  // Goes to all peers; the first argument names the one it is meant for, and the rest ignore it.
  net::Rpc<net::PlayerRef, std::vector<PaintStrokeRecord>> RPC_PaintHistory{
      this, "RPC_PaintHistory", net::RpcSources::StateAuthority, net::RpcTargets::All,
      [this](net::PlayerRef to, const std::vector<PaintStrokeRecord>& records) {
        HistoryReceived(to, records);
      }};

  // Sender and receiver share this limit, and a larger message is dropped whole. A full history of
  // 3000 records takes 250 messages.
  static constexpr size_t kHistoryRecordsPerRpc = 12;

  // Permission to send hits; it switches the pointer sources along with it.
  void SetLocalPaintingEnabled(bool enabled);
  bool LocalPaintingEnabled() const { return localPaintingEnabled_; }
  // Switches the pointer sources only. LateUpdate sets this again from the paint mode, so a value
  // set by hand may not last.
  void SetPaintInputsEnabled(bool enabled);
  bool PaintInputsEnabled() const { return paintInputsEnabled_; }
  // Stays 0 until a size change or a history record arrives.
  float CurrentPaintRadius() const { return currentPaintRadius_; }
  size_t HistorySize() const { return history_.size(); }

  // Takes world space, as the brush reports it; conversion to root space happens inside.
  void HandleHitPoint(bool preview, int priority, float pressure, int seed, glm::vec3 position,
                      glm::quat rotation) override;
  void HandleHitLine(bool preview, int priority, float pressure, int seed, glm::vec3 position,
                     glm::vec3 endPosition, glm::quat rotation, bool clip) override;

  void Spawned() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;
  void Render() override;

 protected:
  void LateUpdate() override;

 private:
  // The three conversions read paintSpaceRoot without a check, so callers must test it first.
  glm::vec3 ToLocal(const glm::vec3& world) const;
  glm::vec3 ToWorld(const glm::vec3& local) const;
  glm::quat LocalRotation(const glm::quat& world) const;
  // Not a plain query: a stroke that passes uses up one unit of the allowance, so call it once per
  // request.
  bool HostAccepts(const net::RpcInfo& info, std::initializer_list<glm::vec3> points,
                   const glm::quat& q);
  void RequestPoint(bool preview, int priority, float pressure, int seed, const glm::vec3& p,
                    const glm::quat& q, const net::RpcInfo& info);
  void RequestLine(bool preview, int priority, float pressure, int seed, const glm::vec3& a,
                   const glm::vec3& b, const glm::quat& q, bool clip, const net::RpcInfo& info);
  // Serves live broadcasts and history replay alike.
  void ReceivePoint(bool preview, int priority, float pressure, int seed, const glm::vec3& p,
                    const glm::quat& q);
  void ReceiveLine(bool preview, int priority, float pressure, int seed, const glm::vec3& a,
                   const glm::vec3& b, const glm::quat& q, bool clip);
  net::RpcResult ColorChanged(const glm::vec4& color);
  net::RpcResult PaintSizeChanged(float normalizedSize);
  // Answers each player id at most once for the life of this component.
  void HistoryRequested(const net::RpcInfo& info);
  void HistoryReceived(net::PlayerRef to, const std::vector<PaintStrokeRecord>& records);
  // Kind 0 is a point, 1 a line and 2 a brush change without a stroke. Does nothing without a
  // brush, and needs the brush already updated.
  void Remember(int32_t kind, const glm::vec3& a, const glm::vec3& b);
  void CacheReceivers();
  void Debug(const std::string& line) const;
  void OnStateChanged(GameLogic::GameState state);

  // Cached, non-owning pointers found among this object's children; the replay skips destroyed
  // components.
  std::vector<engine::IPaintPointReceiver*> pointReceivers_;
  std::vector<engine::IPaintLineReceiver*> lineReceivers_;
  bool localPaintingEnabled_ = false;
  bool paintInputsEnabled_ = false;
  // True only while a received stroke is being handed to the receivers.
  bool isReplayingNetworkHit_ = false;
  float currentPaintRadius_ = 0;
  HiderPlayerController* playerController_ = nullptr;
  GameLogic* logic_ = nullptr;
  // Host: the paint so far, the askers served, and the stroke allowance.
  std::deque<PaintStrokeRecord> history_;
  // Player ids already answered; nothing removes them again.
  std::set<int32_t> historyServed_;
  float allowance_ = 0;
  // Negative until the first stroke is checked, which then fills the allowance.
  double allowanceTime_ = -1;
};

}  // namespace game::PaintAndSeek
