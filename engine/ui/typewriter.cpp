/*
 * Typing is a clock turned into a character limit: StartTyping resets the clock, Update adds frame
 * time to it, and Apply derives the limit from the total elapsed time, so no per-character state
 * is kept. SetHidden and ShowAll write the limit directly and end typing.
 */
#include "engine/ui/typewriter.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"

namespace engine::ui {

void Typewriter::Awake() {
  Target();
}

Text* Typewriter::Target() {
  if (!text) text = GetObject().GetComponent<Text>();
  return text;
}

void Typewriter::StartTyping(float speed, float startPause) {
  // Apply divides by speed_, so a zero, negative or non-finite speed becomes 1.
  speed_ = std::isfinite(speed) && speed > 0 ? speed : 1.0f;
  pause_ = std::isfinite(startPause) ? std::max(0.0f, startPause) : 0.0f;
  elapsed_ = 0;
  typing_ = true;
  Apply();
}

void Typewriter::SetHidden() {
  typing_ = false;
  if (Text* t = Target()) t->maxVisibleCharacters = 0;
}

void Typewriter::ShowAll() {
  typing_ = false;
  if (Text* t = Target()) t->maxVisibleCharacters = -1;
}

int Typewriter::VisibleCharacters() const {
  if (!text) return 0;
  int total = text->CharacterCount();
  return text->maxVisibleCharacters < 0 ? total : std::min(total, text->maxVisibleCharacters);
}

void Typewriter::Update() {
  if (!typing_) return;
  const Time& time = GetApp().GetTime();
  elapsed_ += useUnscaledTime ? time.unscaledDeltaTime : time.deltaTime;
  Apply();
}

void Typewriter::Apply() {
  Text* t = Target();
  if (!t) {
    typing_ = false;
    return;
  }
  // At speed 2 the interval is 0.02 s, so 0.06 s after the pause gives 3 characters.
  const float interval = kSecondsPerCharacter / speed_;
  const float typed = elapsed_ - pause_;
  // A small slack so that n intervals of frame time show n characters.
  int shown = typed < 0 ? 0 : static_cast<int>(std::floor(typed / interval + 1e-3f));
  // Finishing through ShowAll removes the limit (-1), so longer text set later is not cut at the
  // old length.
  if (shown >= t->CharacterCount()) {
    ShowAll();
    return;
  }
  t->maxVisibleCharacters = shown;
}

}  // namespace engine::ui
