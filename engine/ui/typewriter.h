#pragma once

#include "engine/component.h"

namespace engine::ui {

class Text;

// Reveals a Text's characters one by one through Text::maxVisibleCharacters.
// At speed 1 a character takes kSecondsPerCharacter; higher speeds divide that.
class Typewriter : public Component {
 public:
  static constexpr float kSecondsPerCharacter = 0.04f;

  // The text it types; the Text on the same object when left unset.
  Text* text = nullptr;
  // Counts real (unscaled) time, as menus do.
  bool useUnscaledTime = true;

  // Types the text's current content from nothing, after `startPause` seconds.
  void StartTyping(float speed, float startPause = 0);
  // No character visible, typing stopped.
  void SetHidden();
  // Every character visible, typing stopped.
  void ShowAll();
  bool IsTyping() const { return typing_; }
  float Speed() const { return speed_; }
  // Characters visible now (the whole text when not limited).
  int VisibleCharacters() const;

 protected:
  void Awake() override;
  void Update() override;

 private:
  Text* Target();
  void Apply();

  bool typing_ = false;
  float speed_ = 1;
  float pause_ = 0;
  float elapsed_ = 0;
};

}  // namespace engine::ui
