/*
 * Turns a stream of remaining times into a whole-second display with one sound and one haptic
 * pulse per new number. ShowUI clears the state, UpdateCountDown is then fed repeatedly, and
 * HideUI only switches the holder off. The number last announced is what separates a new second
 * from a repeated call.
 */
#include "ui/hud/count_down_ui.h"

#include <cmath>
#include <string>

#include "core/app/audio_service.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"

namespace game {

CountDownUI* CountDownUI::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<CountDownUI>() : nullptr;
}

void CountDownUI::Awake() {
  GetApp().SetSingleton<CountDownUI>(this);
  GetApp().SetSingleton<ICountDownUI>(this);
}

void CountDownUI::ShowUI() {
  // INT_MIN can't equal a displayed number, so the first update after showing always plays its
  // cue, even when it starts at 0.
  _lastShownSecond = INT_MIN;
  if (countDownText) countDownText->text.clear();
  if (countDownHolder) countDownHolder->SetActive(true);
}

void CountDownUI::HideUI() {
  if (countDownHolder) countDownHolder->SetActive(false);
}

void CountDownUI::UpdateCountDown(std::optional<float> secondsLeft) {
  // No usable time blanks the text but keeps the last second, so the same number coming back stays
  // silent.
  if (!secondsLeft || std::isnan(*secondsLeft)) {
    if (countDownText) countDownText->text.clear();
    return;
  }
  float left = *secondsLeft;
  int n = 0;
  // Rounds up, so 2.1 shows 3 and 0 appears only once the time is used up; negative and infinite
  // values also give 0. The cap comes before the cast because a float too large for int has no
  // defined conversion.
  if (std::isfinite(left) && left > 0)
    n = left >= 1e6f ? 1000000 : static_cast<int>(std::ceil(left));
  if (n != _lastShownSecond) {
    if (auto* audio = Audio::AudioService::I()) {
      float pitch = n > 0 ? 0.7f : 1.1f;
      audio->PlaySound(Audio::SoundType::CountDown, pitch, pitch, 0.4f);
    }
    GetApp().GetPlatform().Haptics().Play(n > 0 ? engine::HapticPreset::MediumImpact
                                                : engine::HapticPreset::LightImpact);
    _lastShownSecond = n;
  }
  if (countDownText) countDownText->text = std::to_string(n);
}

}  // namespace game
