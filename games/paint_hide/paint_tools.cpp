/*
 * Runs the hider's paint controls: an eyedropper that samples the drawn screen, a toolbox for
 * colour, brush size and zoom, and a pose picker. A drag on the eyedropper's handle starts a
 * routine that waits for a captured frame, and the final colour is reported once the drag has
 * ended and the frame has arrived, in either order. The toolbox takes that colour, or one from its
 * popup, and passes it to EventManager, which also carries slider values and pose choices.
 */
#include "games/paint_hide/paint_tools.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/render/screen_capture.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/color_picker.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "games/paint_hide/paint_event_manager.h"

namespace game::PaintAndSeek {

// Only the first pointer counts, and only in the frame its press begins, so a held finger gives
// false.
bool PrimaryPressOutside(const engine::App& app, const engine::ui::RectTransform& rect) {
  const auto& pointers = const_cast<engine::App&>(app).GetInput().Pointers();
  if (pointers.empty() || pointers.front().phase != engine::PointerPhase::Began) return false;
  return !engine::ui::ScreenRect(rect).Contains(pointers.front().position);
}

// --- DragScreenColorPicker

void DragScreenColorPicker::Awake() {
  if (frozenScreenImage) {
    frozenScreenImage->raycastTarget = false;
    frozenScreenImage->GetObject().SetActive(false);
  }
  if (dragObject) dragObject->SetActive(false);
}

void DragScreenColorPicker::OnDestroy() {
  frozenTexture.reset();
}

// Hides the picker and asks for a frame, saving its position and background state for
// FinishPicking to put back. No colour is reported until UseCapture sets isPicking; Drag calls
// before that just move the picker and remember the pointer.
void DragScreenColorPicker::BeginDrag(glm::vec2 pointer) {
  if (pickerRect) initialAnchoredPosition = pickerRect->AnchoredPosition();
  latestPointerPosition = pointer;
  initialBackgroundEnabled = !pickerBackground || pickerBackground->IsEnabled();
  isPicking = false;
  dragEnded = false;
  if (frozenScreenImage) frozenScreenImage->GetObject().SetActive(false);
  if (dragObject) dragObject->SetActive(true);
  if (pickerCanvasGroup) pickerCanvasGroup->alpha = 0;
  if (pickerBackground) pickerBackground->SetEnabled(false);
  // The frame drawn next shows the scene without the picker.
  engine::ScreenCapture::Of(GetApp()).Request();
  if (capture_) StopRoutine(capture_);
  capture_ = StartRoutine(Capture());
}

engine::Routine DragScreenColorPicker::Capture() {
  engine::ScreenCapture& screen = engine::ScreenCapture::Of(GetApp());
  std::optional<engine::Image> frame;
  // Take may have nothing yet, so the loop tries after each frame end, up to maxCaptureFrames
  // times (30 by default).
  for (int i = 0; i < maxCaptureFrames && !frame; ++i) {
    co_await engine::WaitEndOfFrame();
    frame = screen.Take();
  }
  if (!frame) {
    // Nothing draws here: pick from a blank picture.
    engine::LogWarning("[DragScreenColorPicker] No drawn frame to sample");
    // One opaque white pixel: SampleAt clamps each point to it, so the drag still completes and
    // gives white.
    frame = engine::Image(1, 1);
    std::fill(frame->pixels.begin(), frame->pixels.end(), uint8_t{255});
  }
  // Cleared before UseCapture runs the listeners, so a BeginDrag from there on does not stop a
  // routine that is already finishing.
  capture_ = 0;
  UseCapture(*frame);
}

void DragScreenColorPicker::UseCapture(const engine::Image& frame) {
  // The texture is kept between drags and rebuilt only when the frame size changes; otherwise its
  // pixels are overwritten.
  if (!frozenTexture || frozenTexture->Width() != frame.width ||
      frozenTexture->Height() != frame.height) {
    frozenTexture = std::make_shared<engine::Texture>(frame.width, frame.height);
    frozenTexture->wrap = engine::WrapMode::Clamp;
    frozenTexture->filter = engine::FilterMode::Bilinear;
  }
  frozenTexture->Data() = frame.pixels;
  frozenTexture->MarkDirty();
  if (frozenScreenImage) {
    frozenScreenImage->texture = frozenTexture;
    frozenScreenImage->GetObject().SetActive(true);
  }
  if (pickerCanvasGroup) pickerCanvasGroup->alpha = 1;
  isPicking = true;
  MovePicker(latestPointerPosition);
  UpdatePickedColor();
  // A quick drag can end before its frame arrives; EndDrag then only set the flag, and the pick is
  // completed here.
  if (dragEnded) FinishPicking();
}

// Screen y runs up, so the point lies above the finger: with a height of 1080 and the divisor at
// 15 it is 72 pixels higher.
glm::vec2 DragScreenColorPicker::SamplePointFor(glm::vec2 pointer) const {
  const float h =
      static_cast<float>(const_cast<DragScreenColorPicker*>(this)->GetApp().GetScreen().height);
  return pointer + glm::vec2(0, h / verticalOffsetDivisor);
}

// Moves the picker by the gap between the sample mark and its target, both in pickerParent's local
// space. With the mark at (80, 20) and the target at (100, 50), the anchored position grows by
// (20, 30). If either conversion fails the picker stays put.
void DragScreenColorPicker::MovePicker(glm::vec2 pointer) {
  if (!pickerRect || !pickerParent || !sampleRect) return;
  const glm::vec2 target = SamplePointFor(pointer);
  const engine::Camera* cam =
      rootCanvas && rootCanvas->renderMode != engine::ui::RenderMode::ScreenSpaceOverlay
          ? rootCanvas->worldCamera
          : nullptr;
  const engine::ui::Rect r = sampleRect->GetRect();
  const glm::vec2 sampleScreen(sampleRect->TransformPoint(glm::vec3(r.Center(), 0)));
  glm::vec2 localTarget, localSample;
  if (!engine::ui::ScreenPointToLocalPointInRectangle(*pickerParent, target, cam, localTarget) ||
      !engine::ui::ScreenPointToLocalPointInRectangle(*pickerParent, sampleScreen, cam,
                                                      localSample))
    return;
  pickerRect->SetAnchoredPosition(pickerRect->AnchoredPosition() + localTarget - localSample);
}

glm::vec4 DragScreenColorPicker::SampleAt(glm::vec2 screen) const {
  if (!frozenTexture) return glm::vec4(1);
  auto& app = const_cast<DragScreenColorPicker*>(this)->GetApp();
  const float sw = static_cast<float>(std::max(app.GetScreen().width, 1));
  const float sh = static_cast<float>(std::max(app.GetScreen().height, 1));
  const int tw = frozenTexture->Width(), th = frozenTexture->Height();
  // The picture may differ in size from the screen, so points are scaled: x 500 on a screen 1000
  // wide reads column 250 of a picture 500 wide. Clamping keeps x equal to the width on the last
  // column.
  const int x = std::clamp(static_cast<int>(std::floor(screen.x / sw * tw)), 0, tw - 1);
  const int y = std::clamp(static_cast<int>(std::floor(screen.y / sh * th)), 0, th - 1);
  // Picture rows run top to bottom; screen y runs up.
  const uint8_t* p = &frozenTexture->Data()[(static_cast<size_t>(th - 1 - y) * tw + x) * 4];
  return glm::vec4(p[0], p[1], p[2], 255) / 255.0f;
}

void DragScreenColorPicker::UpdatePickedColor() {
  currentColor = SampleAt(SamplePointFor(latestPointerPosition));
  if (colorPreview) colorPreview->color = currentColor;
  onColorChanged.Invoke(currentColor);
}

void DragScreenColorPicker::Drag(glm::vec2 pointer) {
  latestPointerPosition = pointer;
  MovePicker(pointer);
  if (isPicking) UpdatePickedColor();
}

void DragScreenColorPicker::EndDrag(glm::vec2 pointer) {
  latestPointerPosition = pointer;
  MovePicker(pointer);
  dragEnded = true;
  if (isPicking) FinishPicking();
}

// Samples again at the last pointer position, reports the result through onColorPicked and then
// undoes BeginDrag's changes, so listeners run before the picker is reset.
void DragScreenColorPicker::FinishPicking() {
  UpdatePickedColor();
  onColorPicked.Invoke(currentColor);
  isPicking = false;
  if (frozenScreenImage) {
    frozenScreenImage->GetObject().SetActive(false);
    // Drops the image's reference only; frozenTexture still holds the texture for the next drag.
    frozenScreenImage->texture.reset();
  }
  if (pickerRect) pickerRect->SetAnchoredPosition(initialAnchoredPosition);
  if (pickerCanvasGroup) pickerCanvasGroup->alpha = 1;
  if (pickerBackground) pickerBackground->SetEnabled(initialBackgroundEnabled);
  if (dragObject) dragObject->SetActive(false);
  if (colorPreview) colorPreview->color = glm::vec4(1);
}

void ColorPickerDragHandle::OnInitializePotentialDrag(engine::ui::PointerEventData& e) {
  e.useDragThreshold = false;
}

void ColorPickerDragHandle::OnBeginDrag(engine::ui::PointerEventData& e) {
  if (colorPicker) colorPicker->BeginDrag(e.position);
}

void ColorPickerDragHandle::OnDrag(engine::ui::PointerEventData& e) {
  if (colorPicker) colorPicker->Drag(e.position);
}

void ColorPickerDragHandle::OnEndDrag(engine::ui::PointerEventData& e) {
  if (colorPicker) colorPicker->EndDrag(e.position);
}

// --- UI_PaintToolBox

void UI_PaintToolBox::Start() {
  // A second Start would add the listeners again.
  if (started_) return;
  started_ = true;
  ChangeColor(kStartColor);
  if (colorPicker) {
    // The picker gets its colour before the listener is added, so an event raised by SetColor does
    // not come back into ChangeColor.
    colorPicker->SetColor(currentColor);
    colorPicker->onColorChanged.Add(this, [this](glm::vec4) { ColorChangedFromPicker(); });
    colorPicker->GetObject().SetActive(isColorPickerOpen);
  }
  // Listens to onColorPicked, not onColorChanged, so the brush colour changes when the drag
  // finishes and not while it moves.
  if (dragScreenColorPicker)
    dragScreenColorPicker->onColorPicked.Add(this,
                                             [this](glm::vec4) { OnColorChangedFromEyeDropper(); });
  // Wires either slider, with size choosing between brush-size and zoom events. Presses are
  // reported as true and releases as false.
  auto listen = [this](engine::ui::Slider* s, bool size) {
    if (!s) return;
    s->onValueChanged.Add(this, [this, size](float) {
      if (size)
        OnSliderValueChanged();
      else
        OnZoomSliderValueChanged();
    });
    auto* events = s->GetObject().GetComponent<engine::ui::PointerEvents>();
    if (!events) events = &s->GetObject().AddComponent<engine::ui::PointerEvents>();
    events->onDown.Add(this, [size](engine::ui::PointerEventData&) {
      if (EventManager* hub = EventManager::I())
        size ? hub->InvokeSizeSliderPointerAction(true) : hub->InvokeZoomSliderPointerAction(true);
    });
    events->onUp.Add(this, [size](engine::ui::PointerEventData&) {
      if (EventManager* hub = EventManager::I())
        size ? hub->InvokeSizeSliderPointerAction(false)
             : hub->InvokeZoomSliderPointerAction(false);
    });
  };
  listen(sizeSlider, true);
  listen(zoomSlider, false);
  if (EventManager* hub = EventManager::I())
    hub->OnZoomValueChanged.Add(this, [this](float v) {
      if (zoomSlider) zoomSlider->SetValue(v);
    });
}

void UI_PaintToolBox::Update() {
  // The open check matters because OnClickColorButton toggles: without it an outside press would
  // open a closed popup.
  if (isColorPickerOpen && colorPickerRect && PrimaryPressOutside(GetApp(), *colorPickerRect))
    OnClickColorButton();
}

// Start, the popup and the eyedropper all set colours through here, which keeps currentColor, the
// swatch and the hub's listeners in step.
void UI_PaintToolBox::ChangeColor(const glm::vec4& color) {
  currentColor = color;
  if (colorImage) colorImage->color = color;
  if (EventManager* hub = EventManager::I()) hub->InvokeNewColorSelected(color);
}

void UI_PaintToolBox::ColorChangedFromPicker() {
  if (colorPicker) ChangeColor(colorPicker->CurrentColor());
}

void UI_PaintToolBox::OnColorChangedFromEyeDropper() {
  if (dragScreenColorPicker) ChangeColor(dragScreenColorPicker->currentColor);
}

void UI_PaintToolBox::OnSliderValueChanged() {
  if (sizeSlider)
    if (EventManager* hub = EventManager::I()) hub->InvokePaintSizeChanged(sizeSlider->Value());
}

void UI_PaintToolBox::OnZoomSliderValueChanged() {
  if (zoomSlider)
    if (EventManager* hub = EventManager::I())
      hub->InvokeZoomSliderValueChangedFromSlider(zoomSlider->Value());
}

void UI_PaintToolBox::OnClickColorButton() {
  isColorPickerOpen = !isColorPickerOpen;
  if (colorPicker) colorPicker->GetObject().SetActive(isColorPickerOpen);
}

// --- UI_PoseButton

void UI_PoseButton::Start() {
  if (!subscribed_) {
    subscribed_ = true;
    if (EventManager* hub = EventManager::I())
      hub->OnPlayerJumped.Add(this, [this] {
        engine::LogWarning("Player jumped, closing pose selection");
        ChangePose(-1, false);
      });
  }
  ChangePose(-1, false);
}

void UI_PoseButton::OnDisable() {
  if (EventManager* hub = EventManager::I()) hub->OnPlayerJumped.RemoveAll(this);
  subscribed_ = false;
}

void UI_PoseButton::Update() {
  if (isOpen && poseSelectionRect && PrimaryPressOutside(GetApp(), *poseSelectionRect))
    SetOpen(false);
}

void UI_PoseButton::SetOpen(bool open) {
  isOpen = open;
  if (poseList) poseList->SetActive(open);
}

void UI_PoseButton::OnClickChangePoseButton() {
  SetOpen(!isOpen);
}

void UI_PoseButton::OnClickPoseButton(int pose) {
  ChangePose(pose, true);
}

// Shows a pose, or none when pose is negative. With three images index 2 is accepted and 3 is
// ignored; with no images any index passes, which is why the sprite lookup checks the size again.
// Clearing the pose closes the list, while choosing one leaves it as it was.
void UI_PoseButton::ChangePose(int pose, bool notify) {
  if (pose >= static_cast<int>(poseImages.size()) && !poseImages.empty()) return;
  if (pose < 0) {
    SetOpen(false);
    if (poseMainButtonImage) poseMainButtonImage->color = glm::vec4(1);
    if (selectedPoseImage) selectedPoseImage->GetObject().SetActive(false);
    if (noPoseImage) noPoseImage->SetActive(true);
  } else {
    if (selectedPoseImage) {
      selectedPoseImage->GetObject().SetActive(true);
      if (static_cast<size_t>(pose) < poseImages.size())
        selectedPoseImage->sprite = poseImages[static_cast<size_t>(pose)];
    }
    if (noPoseImage) noPoseImage->SetActive(false);
    if (poseMainButtonImage) poseMainButtonImage->color = kPosedColor;
  }
  currentPoseIndex = pose;
  // The value sent is one higher than the index: 0 goes out as 1, and -1 would go out as 0.
  // currentPoseIndex is already updated when listeners run.
  if (notify)
    if (EventManager* hub = EventManager::I()) hub->InvokeOnLocalPlayerChangedPose(pose + 1);
}

}  // namespace game::PaintAndSeek
