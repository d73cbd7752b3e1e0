/*
 * Reads and writes the shadow and render-scale fields directly in the current App's
 * engine::RenderSettings. Each accessor looks the settings up afresh through Settings(), so a
 * change of current App takes effect on the next call. The getters fall back to one shared default
 * record. The numeric setters check their argument before they look for an App, so a bad value is
 * logged even when there is none.
 */
#include "core/app/render_pipeline_utility.h"

#include <cmath>
#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/light.h"

namespace game::Others {

namespace {

// Built once on first use and not written afterwards, so the fallback values are whatever a fresh
// RenderSettings holds.
const engine::RenderSettings& Defaults() {
  static const engine::RenderSettings defaults{};
  return defaults;
}

}  // namespace

engine::RenderSettings* RenderPipelineUtility::Settings() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? &engine::GetRenderSettings(*app) : nullptr;
}

// A power of two has a single bit set, so value & (value - 1) gives 0: 1024 & 1023 is 0, while
// 1000 & 999 is 992 and is refused. The range test comes first and keeps zero and negative values
// away from the bit test.
bool RenderPipelineUtility::IsValidShadowResolution(int value) {
  return value >= 256 && value <= 8192 && (value & (value - 1)) == 0;
}

bool RenderPipelineUtility::MainLightCastShadows() {
  auto* s = Settings();
  return s ? s->mainLightCastShadows : Defaults().mainLightCastShadows;
}
void RenderPipelineUtility::MainLightCastShadows(bool value) {
  if (auto* s = Settings()) s->mainLightCastShadows = value;
}

bool RenderPipelineUtility::AdditionalLightCastShadows() {
  auto* s = Settings();
  return s ? s->additionalLightCastShadows : Defaults().additionalLightCastShadows;
}
void RenderPipelineUtility::AdditionalLightCastShadows(bool value) {
  if (auto* s = Settings()) s->additionalLightCastShadows = value;
}

int RenderPipelineUtility::MainLightShadowResolution() {
  auto* s = Settings();
  return s ? s->mainLightShadowResolution : Defaults().mainLightShadowResolution;
}
void RenderPipelineUtility::MainLightShadowResolution(int value) {
  if (!IsValidShadowResolution(value)) {
    engine::LogWarning("RenderPipelineUtility: refused main-light shadow resolution " +
                       std::to_string(value));
    return;
  }
  if (auto* s = Settings()) s->mainLightShadowResolution = value;
}

int RenderPipelineUtility::AdditionalLightShadowResolution() {
  auto* s = Settings();
  return s ? s->additionalLightShadowResolution : Defaults().additionalLightShadowResolution;
}
void RenderPipelineUtility::AdditionalLightShadowResolution(int value) {
  if (!IsValidShadowResolution(value)) {
    engine::LogWarning("RenderPipelineUtility: refused additional-light shadow resolution " +
                       std::to_string(value));
    return;
  }
  if (auto* s = Settings()) s->additionalLightShadowResolution = value;
}

float RenderPipelineUtility::Cascade2Split() {
  auto* s = Settings();
  return s ? s->cascade2Split : Defaults().cascade2Split;
}
// Only NaN and the infinities are refused; any finite split is stored as given.
void RenderPipelineUtility::Cascade2Split(float value) {
  if (!std::isfinite(value)) {
    engine::LogWarning("RenderPipelineUtility: refused a cascade split that is not a number");
    return;
  }
  if (auto* s = Settings()) s->cascade2Split = value;
}

glm::vec3 RenderPipelineUtility::Cascade4Split() {
  auto* s = Settings();
  return s ? s->cascade4Split : Defaults().cascade4Split;
}
// One non-finite component refuses the whole vector, so the stored splits are not changed in part.
void RenderPipelineUtility::Cascade4Split(glm::vec3 value) {
  if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z)) {
    engine::LogWarning("RenderPipelineUtility: refused a cascade split that is not a number");
    return;
  }
  if (auto* s = Settings()) s->cascade4Split = value;
}

bool RenderPipelineUtility::SoftShadowsEnabled() {
  auto* s = Settings();
  return s ? s->softShadows : Defaults().softShadows;
}
void RenderPipelineUtility::SoftShadowsEnabled(bool value) {
  if (auto* s = Settings()) s->softShadows = value;
}

float RenderPipelineUtility::RenderScale() {
  auto* s = Settings();
  return s ? s->renderScale : Defaults().renderScale;
}
void RenderPipelineUtility::RenderScale(float value) {
  // NaN compares false with both limits, so without the isfinite test it would be stored. The
  // limits are inclusive: 2.0 is accepted, while 2.5 is logged and the old scale stays.
  if (!std::isfinite(value) || value < 0.1f || value > 2.0f) {
    engine::LogWarning("RenderPipelineUtility: refused render scale " + std::to_string(value));
    return;
  }
  if (auto* s = Settings()) s->renderScale = value;
}

}  // namespace game::Others
