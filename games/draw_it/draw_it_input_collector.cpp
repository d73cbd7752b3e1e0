/*
 * Turns pointer input and tool clicks into events that the drawing code can subscribe to, with no
 * drawing done here. Awake publishes the instance and looks for the network runner, OnEnable
 * registers with it, OnDisable undoes that and OnDestroy gives up the singleton slot.
 */
#include "games/draw_it/draw_it_input_collector.h"

#include "core/app/audio_service.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "games/draw_it/tool_button.h"
#include "net/network_runner.h"

namespace game::DrawIt {

namespace {

// Without an audio service the sound is skipped, but the haptic still plays.
void Feedback(engine::App& app, Audio::SoundType sound, engine::HapticPreset haptic) {
  if (auto* audio = Audio::AudioService::I()) audio->PlaySound(sound, 1, 1, 1);
  app.GetPlatform().Haptics().Play(haptic);
}

}  // namespace

DrawItInputCollector* DrawItInputCollector::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<DrawItInputCollector>() : nullptr;
}

// Searches afresh on each call, which lets OnDisable check that the cached runner still exists
// before using it.
net::NetworkRunner* DrawItInputCollector::FindRunner() const {
  return GetApp().FindObjectOfType<net::NetworkRunner>(true);
}

void DrawItInputCollector::Awake() {
  GetApp().SetSingleton<DrawItInputCollector>(this);
  runner_ = FindRunner();
}

// Searches again if Awake found no runner or OnDisable cleared it. If there is still none, nothing
// is registered until the next enable.
void DrawItInputCollector::OnEnable() {
  if (!runner_) runner_ = FindRunner();
  if (runner_ && !registered_) {
    runner_->ProvideInput = true;
    runner_->AddCallbacks(this);
    registered_ = true;
  }
}

void DrawItInputCollector::OnDisable() {
  // The runner may have gone first; only a live one is told.
  if (registered_ && runner_ && runner_ == FindRunner()) runner_->RemoveCallbacks(this);
  // Reset even when no runner was told, so the next OnEnable can register with a new one.
  registered_ = false;
  runner_ = nullptr;
}

void DrawItInputCollector::OnDestroy() {
  // Clears the slot only if this instance holds it, so a newer collector stays published.
  if (I() == this) GetApp().SetSingleton<DrawItInputCollector>(nullptr);
}

void DrawItInputCollector::OnPointerDown(engine::ui::PointerEventData& e) {
  if (OnPointerDownEvent.HasHandlers()) OnPointerDownEvent.Invoke(e);
}

void DrawItInputCollector::OnInitializePotentialDrag(engine::ui::PointerEventData& e) {
  // A stroke follows the pointer from its first movement.
  e.useDragThreshold = false;
}

void DrawItInputCollector::OnDrag(engine::ui::PointerEventData& e) {
  if (OnDragEvent.HasHandlers()) OnDragEvent.Invoke(e);
}

void DrawItInputCollector::OnPointerUp(engine::ui::PointerEventData& e) {
  if (OnPointerUpEvent.HasHandlers()) OnPointerUpEvent.Invoke(e);
}

void DrawItInputCollector::OnClickPenButton() {
  SetEraserSelected(false);
  Feedback(GetApp(), Audio::SoundType::Di_ThinPop, engine::HapticPreset::LightImpact);
}

void DrawItInputCollector::OnClickEraserButton() {
  Feedback(GetApp(), Audio::SoundType::Di_ThinPop, engine::HapticPreset::LightImpact);
  SetEraserSelected(true);
}

void DrawItInputCollector::OnClickUndoCanvas() {
  Feedback(GetApp(), Audio::SoundType::Di_ThinPop, engine::HapticPreset::LightImpact);
  OnUndoCanvas.Invoke();
}

void DrawItInputCollector::OnClickRedo() {
  Feedback(GetApp(), Audio::SoundType::Di_SolidPop, engine::HapticPreset::MediumImpact);
  OnRedoCanvas.Invoke();
}

void DrawItInputCollector::OnClickResetCanvas() {
  Feedback(GetApp(), Audio::SoundType::Di_ThinPop, engine::HapticPreset::MediumImpact);
  OnResetCanvas.Invoke();
}

// The flag changes before the event, so handlers that read it see the new value. The event is sent
// even if the choice is unchanged.
void DrawItInputCollector::SetEraserSelected(bool selected) {
  isEraserSelected = selected;
  OnEraserToggled.Invoke(selected);
  if (penToolButton) penToolButton->SetSelected(!selected);
  if (eraserToolButton) eraserToolButton->SetSelected(selected);
}

}  // namespace game::DrawIt
