/*
 * Carries paint hits from the painter's brush to the other copies of the hider. The painter's hit
 * is converted to root space and goes to the host, which checks and broadcasts it; the host's own
 * hider broadcasts directly. Each receiving copy converts it back to world space and feeds its own
 * receivers, with a flag raised so the replay isn't sent out again. The host also records strokes
 * and brush changes, and sends that history in chunks to copies that ask. LateUpdate decides frame
 * by frame whether the pointer sources may paint.
 */
#include "games/paint_hide/hider_network_painter.h"

#include <algorithm>
#include <cmath>

#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "games/paint_hide/hider_camera_controller.h"
#include "games/paint_hide/hider_input_collector.h"
#include "games/paint_hide/hider_player_controller.h"
#include "games/paint_hide/paint_event_manager.h"
#include "net/network_runner.h"

namespace game::PaintAndSeek {

namespace {

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Red sits in the lowest byte: (255, 128, 0, 255) packs to 0xFF0080FF. Unpack must keep the same
// order.
uint32_t Pack(engine::PaintColor c) {
  return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 |
         static_cast<uint32_t>(c.b) << 16 | static_cast<uint32_t>(c.a) << 24;
}

glm::vec4 Unpack(uint32_t v) {
  return glm::vec4(static_cast<float>(v & 0xFF), static_cast<float>((v >> 8) & 0xFF),
                   static_cast<float>((v >> 16) & 0xFF), static_cast<float>((v >> 24) & 0xFF)) /
         255.0f;
}

}  // namespace

void HiderNetworkPainter::Debug(const std::string& line) const {
  if (debugLogs) engine::LogInfo("[HiderNetworkPainter] " + line);
}

// The w of 1 makes the matrix apply the root's translation as well as its rotation and scale.
glm::vec3 HiderNetworkPainter::ToLocal(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(paintSpaceRoot->WorldMatrix()) * glm::vec4(world, 1));
}

glm::vec3 HiderNetworkPainter::ToWorld(const glm::vec3& local) const {
  return glm::vec3(paintSpaceRoot->WorldMatrix() * glm::vec4(local, 1));
}

// The counterpart is the root rotation times q in ReceivePoint and ReceiveLine, so both sides must
// keep this order of multiplication.
glm::quat HiderNetworkPainter::LocalRotation(const glm::quat& world) const {
  return glm::inverse(paintSpaceRoot->Rotation()) * world;
}

void HiderNetworkPainter::Spawned() {
  // With no root assigned, the topmost ancestor serves. Every copy must resolve to the matching
  // object, or local points would land elsewhere on the body.
  if (!paintSpaceRoot) {
    engine::SceneObject* root = &GetObject();
    while (root->Parent()) root = root->Parent();
    paintSpaceRoot = &root->GetTransform();
  }
  logic_ = GameLogic::I();
  if (HasInputAuthority()) {
    if (logic_ && logic_->hiderCameraController) {
      hiderCamera = logic_->hiderCameraController->hiderCamera;
      if (hitScreen) hitScreen->camera = hiderCamera;
    }
    // The controller may sit on this object or on any ancestor; the nearest one wins.
    for (engine::SceneObject* o = &GetObject(); o && !playerController_; o = o->Parent())
      playerController_ = o->GetComponent<HiderPlayerController>();
  }
  CacheReceivers();
  SetLocalPaintingEnabled(false);
  SetPaintInputsEnabled(false);
  Debug(engine::text::Format("Spawned, input authority {0}, {1} point and {2} line receivers.",
                             HasInputAuthority() ? "yes" : "no", pointReceivers_.size(),
                             lineReceivers_.size()));
  // Every copy subscribes, but only the one with input authority forwards, so one slider move
  // gives one RPC. Subscriptions are keyed by this and removed in Despawned.
  if (EventManager* hub = EventManager::I()) {
    hub->OnNewColorSelected.Add(this, [this](glm::vec4 c) {
      if (HasInputAuthority()) RPC_ColorChanged(c);
    });
    hub->OnPaintSizeChanged.Add(this, [this](float s) {
      if (HasInputAuthority()) RPC_PaintSizeChanged(s);
    });
    hub->SizeSliderPointerAction.Add(this, [this](bool pressed) {
      if (!HasInputAuthority() || !paintSizeSphere) return;
      paintSizeSphere->Owner().SetActive(pressed);
      // Places the preview right away instead of showing it at its old spot until the next Render.
      if (pressed) Render();
    });
  }
  if (logic_)
    logic_->OnGameStateChanged.Add(this, [this](GameLogic::GameState s) { OnStateChanged(s); });
  // A copy that is not the painter's own asks for what was painted before it came.
  if (!HasStateAuthority() && !HasInputAuthority()) RPC_RequestPaintHistory();
}

void HiderNetworkPainter::Despawned(net::NetworkRunner*, bool) {
  SetLocalPaintingEnabled(false);
  SetPaintInputsEnabled(false);
  if (EventManager* hub = EventManager::I()) hub->RemoveAll(this);
  // The cached pointer is compared with the current singleton before use, so a game logic that was
  // replaced or is gone isn't touched.
  if (logic_ && GetApp().Singleton<GameLogic>() == logic_)
    logic_->OnGameStateChanged.RemoveAll(this);
  logic_ = nullptr;
}

void HiderNetworkPainter::OnStateChanged(GameLogic::GameState state) {
  // Hides the preview even if the size slider is still held when the hunt begins.
  if (state == GameLogic::GameState::Hunting && paintSizeSphere)
    paintSizeSphere->Owner().SetActive(false);
}

void HiderNetworkPainter::CacheReceivers() {
  pointReceivers_ = GetObject().GetComponentsInChildren<engine::IPaintPointReceiver>(true);
  lineReceivers_ = GetObject().GetComponentsInChildren<engine::IPaintLineReceiver>(true);
}

void HiderNetworkPainter::SetLocalPaintingEnabled(bool enabled) {
  // A copy without input authority ends up disabled whatever the caller asks for.
  localPaintingEnabled_ = enabled && HasInputAuthority();
  SetPaintInputsEnabled(localPaintingEnabled_);
}

// Leaves localPaintingEnabled_ alone, so LateUpdate can pause the pointers during a camera drag
// without losing the wider permission.
void HiderNetworkPainter::SetPaintInputsEnabled(bool enabled) {
  paintInputsEnabled_ = enabled;
  if (TouchInput) TouchInput->SetEnabled(enabled);
  if (MouseInput) MouseInput->SetEnabled(enabled);
}

// --- Forwarding the owner's hits

void HiderNetworkPainter::HandleHitPoint(bool preview, int priority, float pressure, int seed,
                                         glm::vec3 position, glm::quat rotation) {
  // The replay flag stops a hit that came from the network from being sent out again; previews
  // stay local.
  if (isReplayingNetworkHit_ || preview || !synchronizePoints || !localPaintingEnabled_) return;
  if (!Object() || !HasInputAuthority() || !paintSpaceRoot) return;
  // Snapped before sending, so the painter's side uses the same rounding as the host's relay.
  const glm::vec3 local = engine::PaintSurface::Snap(ToLocal(position));
  const glm::quat q = LocalRotation(rotation);
  if (HasStateAuthority())
    RPC_BroadcastPaintPoint(false, priority, pressure, seed, local, q);
  else
    RPC_RequestPaintPoint(false, priority, pressure, seed, local, q);
}

void HiderNetworkPainter::HandleHitLine(bool preview, int priority, float pressure, int seed,
                                        glm::vec3 position, glm::vec3 endPosition,
                                        glm::quat rotation, bool clip) {
  if (isReplayingNetworkHit_ || preview || !synchronizeLines || !localPaintingEnabled_) return;
  if (!Object() || !HasInputAuthority() || !paintSpaceRoot) return;
  const glm::vec3 a = engine::PaintSurface::Snap(ToLocal(position));
  const glm::vec3 b = engine::PaintSurface::Snap(ToLocal(endPosition));
  const glm::quat q = LocalRotation(rotation);
  if (HasStateAuthority())
    RPC_BroadcastPaintLine(false, priority, pressure, seed, a, b, q, clip);
  else
    RPC_RequestPaintLine(false, priority, pressure, seed, a, b, q, clip);
}

// --- The host's relay

bool HiderNetworkPainter::HostAccepts(const net::RpcInfo& info,
                                      std::initializer_list<glm::vec3> points, const glm::quat& q) {
  // Strokes count only while hiding, including those that were on their way when the state
  // changed.
  if (!logic_ || logic_->currentState != GameLogic::GameState::Hiding) return false;
  if (!Finite(q)) return false;
  // The finite test is needed next to the box test: NaN compares false both ways and would pass as
  // inside.
  for (const glm::vec3& p : points)
    if (!Finite(p) || glm::any(glm::lessThan(p, boundsMin)) ||
        glm::any(glm::greaterThan(p, boundsMax)))
      return false;
  // Strokes over the allowance are dropped, with a line now and then.
  const double now = GetApp().GetTime().unscaledTime;
  // The first stroke starts with a full allowance, so a new painter can use the whole burst.
  if (allowanceTime_ < 0) {
    allowance_ = strokeBurst;
    allowanceTime_ = now;
  }
  // Refills by elapsed time up to the burst. At 45 per second and a burst of 90, an empty
  // allowance is full after 2 seconds; a steady 60 strokes per second loses 15 per second and runs
  // dry in about 6.
  allowance_ = std::min(strokeBurst,
                        allowance_ + static_cast<float>(now - allowanceTime_) * strokesPerSecond);
  allowanceTime_ = now;
  // A line costs one, the same as a point. Strokes refused by the checks above cost nothing.
  if (allowance_ < 1) {
    Debug("Stroke over the rate dropped from player " + std::to_string(info.Source.PlayerId()));
    return false;
  }
  allowance_ -= 1;
  return true;
}

void HiderNetworkPainter::RequestPoint(bool, int priority, float pressure, int seed,
                                       const glm::vec3& p, const glm::quat& q,
                                       const net::RpcInfo& info) {
  if (!HostAccepts(info, {p}, q)) return;
  // Tested before the clamp, since clamping NaN doesn't give a number in range; a non-finite
  // pressure counts as full.
  const float press = std::isfinite(pressure) ? std::clamp(pressure, 0.0f, 1.0f) : 1.0f;
  // The preview flag from the request is ignored, and position and rotation are normalised again
  // here, so all copies get the host's values.
  RPC_BroadcastPaintPoint(false, priority, press, seed, engine::PaintSurface::Snap(p),
                          glm::normalize(q));
}

void HiderNetworkPainter::RequestLine(bool, int priority, float pressure, int seed,
                                      const glm::vec3& a, const glm::vec3& b, const glm::quat& q,
                                      bool clip, const net::RpcInfo& info) {
  if (!HostAccepts(info, {a, b}, q)) return;
  const float press = std::isfinite(pressure) ? std::clamp(pressure, 0.0f, 1.0f) : 1.0f;
  RPC_BroadcastPaintLine(false, priority, press, seed, engine::PaintSurface::Snap(a),
                         engine::PaintSurface::Snap(b), glm::normalize(q), clip);
}

// --- Receipt and replay

void HiderNetworkPainter::ReceivePoint(bool preview, int priority, float pressure, int seed,
                                       const glm::vec3& p, const glm::quat& q) {
  if (!paintSpaceRoot) return;
  // Recorded before the return below, so that the host's own hider gets a history too.
  if (HasStateAuthority()) Remember(0, p, p);
  // The painter's copy already has this stroke from its own brush; replaying it would paint it
  // twice.
  if (HasInputAuthority()) return;
  // An empty list is looked up again, in case the receivers were added after Spawned.
  if (pointReceivers_.empty()) CacheReceivers();
  const glm::vec3 world = ToWorld(p);
  const glm::quat rotation = paintSpaceRoot->Rotation() * q;
  // Must cover the whole loop: receivers run inside it, and a hit they raise would otherwise go
  // back to the network.
  isReplayingNetworkHit_ = true;
  int called = 0;
  for (engine::IPaintPointReceiver* r : pointReceivers_) {
    // The painter implements the receiver interface itself, so the child search can return it.
    if (!r || r == this) continue;
    if (auto* c = dynamic_cast<engine::Component*>(r); c && c->IsDestroyed()) continue;
    r->HandleHitPoint(preview, priority, pressure, seed, world, rotation);
    ++called;
  }
  isReplayingNetworkHit_ = false;
  Debug(engine::text::Format("Point replayed to {0} receivers.", called));
}

void HiderNetworkPainter::ReceiveLine(bool preview, int priority, float pressure, int seed,
                                      const glm::vec3& a, const glm::vec3& b, const glm::quat& q,
                                      bool clip) {
  if (!paintSpaceRoot) return;
  // Unlike a point, a line keeps both ends in its record.
  if (HasStateAuthority()) Remember(1, a, b);
  if (HasInputAuthority()) return;
  if (lineReceivers_.empty()) CacheReceivers();
  const glm::vec3 wa = ToWorld(a), wb = ToWorld(b);
  const glm::quat rotation = paintSpaceRoot->Rotation() * q;
  isReplayingNetworkHit_ = true;
  int called = 0;
  for (engine::IPaintLineReceiver* r : lineReceivers_) {
    if (!r || r == this) continue;
    if (auto* c = dynamic_cast<engine::Component*>(r); c && c->IsDestroyed()) continue;
    r->HandleHitLine(preview, priority, pressure, seed, wa, wb, rotation, clip);
    ++called;
  }
  isReplayingNetworkHit_ = false;
  Debug(engine::text::Format("Line replayed to {0} receivers.", called));
}

net::RpcResult HiderNetworkPainter::ColorChanged(const glm::vec4& color) {
  // Refused as a whole before the brush changes; the clamp below only handles finite values.
  if (!std::isfinite(color.r) || !std::isfinite(color.g) || !std::isfinite(color.b) ||
      !std::isfinite(color.a))
    return net::RpcResult::Refused;
  if (paintSphere) paintSphere->color = glm::clamp(color, 0.0f, 1.0f);
  // Comes after the brush is set, because Remember reads colour and radius from it.
  if (HasStateAuthority()) Remember(2, {}, {});
  return net::RpcResult::Accepted;
}

net::RpcResult HiderNetworkPainter::PaintSizeChanged(float normalizedSize) {
  if (!std::isfinite(normalizedSize)) return net::RpcResult::Refused;
  const float t = std::clamp(normalizedSize, 0.0f, 1.0f);
  // With the default radii, a slider at 0.5 gives 0.04 + 0.5 * 0.26 = 0.17.
  const float radius = minPaintRadius + t * (maxPaintRadius - minPaintRadius);
  if (paintSphere) paintSphere->radius = radius;
  currentPaintRadius_ = radius;
  if (HasStateAuthority()) Remember(2, {}, {});
  if (HasInputAuthority() && paintSizeSphere) {
    engine::Transform* parent = paintSizeSphere->Parent();
    const glm::vec3 lossy = parent ? parent->LossyScale() : glm::vec3(1);
    // Dividing by the parent's scale gives the preview a world scale of the full diameter: radius
    // 0.17 under a parent scaled by 2 gets 0.34 / 2 = 0.17. The floor avoids dividing by zero on a
    // flattened axis.
    paintSizeSphere->localScale = 2 * radius / glm::max(glm::abs(lossy), glm::vec3(0.0001f));
  }
  return net::RpcResult::Accepted;
}

// --- History for copies that come later

void HiderNetworkPainter::Remember(int32_t kind, const glm::vec3& a, const glm::vec3& b) {
  if (!paintSphere) return;
  // Each record carries its own colour and radius, so dropping the oldest ones can't change how
  // later strokes look.
  PaintStrokeRecord r{kind, a, b, paintSphere->radius,
                      Pack(engine::ToPaintColor(paintSphere->color))};
  // Brush changes in a row collapse into the last.
  if (kind == 2 && !history_.empty() && history_.back().kind == 2) history_.pop_back();
  history_.push_back(r);
  while (history_.size() > maxHistory) history_.pop_front();
}

void HiderNetworkPainter::HistoryRequested(const net::RpcInfo& info) {
  if (!HasStateAuthority()) return;
  const net::PlayerRef asker = info.Source;
  // Each player is served once; the insert fails for an id already in the set. Later strokes reach
  // that player through the normal broadcasts.
  if (!asker.IsRealPlayer() || !historyServed_.insert(asker.PlayerId()).second) return;
  if (history_.empty()) return;
  std::vector<PaintStrokeRecord> chunk;
  for (const PaintStrokeRecord& r : history_) {
    chunk.push_back(r);
    // Sends full chunks as they fill: 30 records go out as 12, 12 and 6, the last by the line
    // after the loop.
    if (chunk.size() == kHistoryRecordsPerRpc) {
      RPC_PaintHistory(asker, chunk);
      chunk.clear();
    }
  }
  if (!chunk.empty()) RPC_PaintHistory(asker, chunk);
}

void HiderNetworkPainter::HistoryReceived(net::PlayerRef to,
                                          const std::vector<PaintStrokeRecord>& records) {
  // The message reaches every peer, so all but the addressed one drop it. The host drops it too,
  // as replaying there would record the strokes a second time.
  if (!Runner() || to != Runner()->LocalPlayer() || HasStateAuthority() || !paintSphere) return;
  if (records.size() > kHistoryRecordsPerRpc) return;
  for (const PaintStrokeRecord& r : records) {
    if (!Finite(r.a) || !Finite(r.b) || !std::isfinite(r.radius)) continue;
    // The brush is set before each stroke is replayed. A record of kind 2 does only this, so the
    // order of records matters.
    paintSphere->color = Unpack(r.rgba);
    paintSphere->radius = std::clamp(r.radius, minPaintRadius, maxPaintRadius);
    currentPaintRadius_ = paintSphere->radius;
    if (r.kind == 0)
      ReceivePoint(false, 0, 1, 0, r.a, glm::quat(1, 0, 0, 0));
    else if (r.kind == 1)
      ReceiveLine(false, 0, 1, 0, r.a, r.b, glm::quat(1, 0, 0, 0), false);
  }
}

// --- Per frame

void HiderNetworkPainter::Render() {
  if (!HasInputAuthority() || !hiderCamera || !paintSizeSphere || !hitScreen) return;
  // The preview sphere shows only while the size slider is held.
  if (!paintSizeSphere->Owner().ActiveSelf()) return;
  // Aims through the middle of the camera's view, so the preview sits where the camera looks on
  // the body.
  const glm::vec2 centre = hiderCamera->PixelOffset() + hiderCamera->PixelSize() * 0.5f;
  engine::MeshRayHit hit;
  // On a miss the preview stays at its last position.
  if (!hitScreen->target ||
      !hitScreen->target->Raycast(hiderCamera->ScreenPointToRay(centre), previewMaxDistance, hit))
    return;
  paintSizeSphere->SetPosition(hit.worldPoint + hit.worldNormal * previewSurfaceOffset);
}

void HiderNetworkPainter::LateUpdate() {
  if (!PlayerRegistry::Instance() || !PlayerRegistry::IsLocalPlayerInGame()) return;
  // Outside Hiding the inputs are switched off once and the rest is skipped, whatever the paint
  // mode says.
  if (logic_ && logic_->IsValid() && logic_->currentState != GameLogic::GameState::Hiding) {
    if (paintInputsEnabled_) SetPaintInputsEnabled(false);
    return;
  }
  if (!HasInputAuthority()) return;
  const HiderInputCollector* in = HiderInputCollector::I();
  // A camera drag suspends painting, so that one finger doesn't turn the view and paint together.
  const bool want = playerController_ && playerController_->IsPaintMode() &&
                    !(in && in->isRotatingCameraCurrently);
  // Acts only on a change, so the sources aren't set again on each frame.
  if (want != paintInputsEnabled_) SetPaintInputsEnabled(want);
}

}  // namespace game::PaintAndSeek
