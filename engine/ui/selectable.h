#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/events.h"
#include "engine/ui/rect.h"

namespace engine::ui {

class Graphic;

// Base of the interactive widgets: an interactable flag (also switched off
// by canvas groups above) and a colour tint of its target graphic per state.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public LifeToken {
 public:
  enum class Transition { None, ColorTint };
  enum class State { Normal, Highlighted, Pressed, Disabled };
  struct ColorBlock {
    glm::vec4 normalColor{1, 1, 1, 1};
    glm::vec4 highlightedColor{0.96f, 0.96f, 0.96f, 1};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
  };

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  // The graphic tinted; the one on the same node when not set.
  Graphic* targetGraphic = nullptr;

  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  // Interactable, and every canvas group above allows interaction.
  bool IsInteractable() const;
  bool IsPressed() const { return pointerDown_ && pointerInside_; }
  State CurrentState() const;
  // Makes this the selected node.
  void Select();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnSelect() override {}
  void OnDeselect() override {}

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void ApplyTransition();
  Graphic* Target();

  bool pointerDown_ = false;
  bool pointerInside_ = false;
  bool hovering_ = false;  // the mouse is over it

 private:
  bool interactable_ = true;
};

// Raises onClick when clicked while interactable.
class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;
  void OnPointerClick(PointerEventData& e) override;
};

// Flips on click; shows its graphic when on.
class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Graphic* graphic = nullptr;
  Event<bool> onValueChanged;

  bool IsOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(PointerEventData& e) override;

 protected:
  void Start() override;

 private:
  void ApplyGraphic();
  bool isOn_ = false;
};

}  // namespace engine::ui
