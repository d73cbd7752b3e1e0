#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/image.h"
#include "engine/routine.h"
#include "engine/ui/events.h"

namespace engine {
class SceneObject;
struct Sprite;
class Texture;
}  // namespace engine
namespace engine::ui {
class Canvas;
class CanvasGroup;
class ColorPicker;
class Image;
class RawImage;
class RectTransform;
class Slider;
}  // namespace engine::ui

namespace game::PaintAndSeek {

// The eyedropper: dragging its handle freezes the screen into a picture read after the frame is
// drawn, moves the picker so its sample mark sits above the finger and samples the picture
// there.
class DragScreenColorPicker : public engine::Component {
 public:
  engine::ui::RectTransform* pickerRect = nullptr;
  engine::ui::RectTransform* pickerParent = nullptr;
  engine::ui::RectTransform* sampleRect = nullptr;
  engine::ui::CanvasGroup* pickerCanvasGroup = nullptr;
  engine::ui::Image* pickerBackground = nullptr;
  engine::SceneObject* dragObject = nullptr;
  engine::ui::Canvas* rootCanvas = nullptr;
  engine::ui::RawImage* frozenScreenImage = nullptr;
  engine::ui::Image* colorPreview = nullptr;
  float verticalOffsetDivisor = 15;
  engine::Event<glm::vec4> onColorChanged;
  engine::Event<glm::vec4> onColorPicked;
  std::shared_ptr<engine::Texture> frozenTexture;
  glm::vec2 initialAnchoredPosition{0};
  glm::vec2 latestPointerPosition{0};
  glm::vec4 currentColor{1};
  bool initialBackgroundEnabled = true;
  bool isPicking = false;
  bool dragEnded = false;
  // Frames to wait for a drawn frame before picking from nothing (no window).
  int maxCaptureFrames = 30;

  void BeginDrag(glm::vec2 pointer);
  void Drag(glm::vec2 pointer);
  void EndDrag(glm::vec2 pointer);
  // The pixel of the captured picture under a screen point (clamped to its edges).
  glm::vec4 SampleAt(glm::vec2 screen) const;
  // The screen point sampled for a finger at `pointer`.
  glm::vec2 SamplePointFor(glm::vec2 pointer) const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Routine Capture();
  void UseCapture(const engine::Image& frame);
  void MovePicker(glm::vec2 pointer);
  void UpdatePickedColor();
  void FinishPicking();
  engine::RoutineHandle capture_ = 0;
};

// Passes the eyedropper handle's drag events on.
class ColorPickerDragHandle : public engine::Component,
                              public engine::ui::IInitializePotentialDragHandler,
                              public engine::ui::IBeginDragHandler,
                              public engine::ui::IDragHandler,
                              public engine::ui::IEndDragHandler {
 public:
  DragScreenColorPicker* colorPicker = nullptr;
  void OnInitializePotentialDrag(engine::ui::PointerEventData& e) override;
  void OnBeginDrag(engine::ui::PointerEventData& e) override;
  void OnDrag(engine::ui::PointerEventData& e) override;
  void OnEndDrag(engine::ui::PointerEventData& e) override;
};

// The colour swatch and colour-picker popup, the brush-size slider and the zoom slider.
class UI_PaintToolBox : public engine::Component {
 public:
  static constexpr glm::vec4 kStartColor{250 / 255.0f, 128 / 255.0f, 114 / 255.0f, 1};

  glm::vec4 currentColor{1};
  engine::ui::Image* colorImage = nullptr;
  engine::ui::Slider* sizeSlider = nullptr;
  engine::ui::Slider* zoomSlider = nullptr;
  engine::ui::ColorPicker* colorPicker = nullptr;
  DragScreenColorPicker* dragScreenColorPicker = nullptr;
  bool isColorPickerOpen = false;
  engine::ui::RectTransform* colorPickerRect = nullptr;

  void ChangeColor(const glm::vec4& color);
  void ColorChangedFromPicker();
  void OnColorChangedFromEyeDropper();
  void OnSliderValueChanged();
  void OnZoomSliderValueChanged();
  void OnClickColorButton();

 protected:
  void Start() override;
  void Update() override;

 private:
  bool started_ = false;
};

// The pose picker: a main button that opens a list of poses.
class UI_PoseButton : public engine::Component {
 public:
  engine::ui::Image* selectedPoseImage = nullptr;
  engine::ui::Image* poseMainButtonImage = nullptr;
  engine::SceneObject* noPoseImage = nullptr;
  std::vector<std::shared_ptr<engine::Sprite>> poseImages;
  engine::SceneObject* poseList = nullptr;
  bool isOpen = false;
  int currentPoseIndex = -1;
  engine::ui::RectTransform* poseSelectionRect = nullptr;

  static constexpr glm::vec4 kPosedColor{124 / 255.0f, 252 / 255.0f, 0, 1};

  void OnClickChangePoseButton();
  void OnClickPoseButton(int pose);
  void SetUpPoseWithoutNotify(int pose) { ChangePose(pose, false); }

 protected:
  void Start() override;
  void OnDisable() override;
  void Update() override;

 private:
  void ChangePose(int pose, bool notify);
  void SetOpen(bool open);
  bool subscribed_ = false;
};

// True when a press of the primary pointer begins this frame outside `rect`.
bool PrimaryPressOutside(const engine::App& app, const engine::ui::RectTransform& rect);

}  // namespace game::PaintAndSeek
