#pragma once

#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/event.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Text;
class Image;
class RectTransform;

// A single-line text field. Pressing it selects and focuses it; while
// focused it takes typed text, Backspace, Delete, Left, Right and Return
// (submit) from the App's input. Typed characters are checked against the
// content type and the character limit; so is text set from code.
class InputField : public Selectable, public IPointerClickHandler {
 public:
  enum class ContentType {
    Standard,       // anything but control characters
    Alphanumeric,   // ASCII letters and digits
    IntegerNumber,  // digits, a leading minus
    DecimalNumber,  // digits, a leading minus, one point
  };

  // Shows the text; rich text is always off for it.
  Text* textComponent = nullptr;
  // Shown while the text is empty.
  Graphic* placeholder = nullptr;
  int characterLimit = 0;  // characters; 0: no limit
  ContentType contentType = ContentType::Standard;
  bool readOnly = false;
  bool onFocusSelectAll = true;
  float caretBlinkRate = 0.85f;  // blinks per second
  float caretWidth = 2;
  glm::vec4 caretColor{0.15f, 0.15f, 0.15f, 1};
  glm::vec4 selectionColor{0.66f, 0.81f, 1.0f, 0.75f};

  // The text after each change, from typing or from code.
  Event<const std::string&> onValueChanged;
  // When editing ends: submitted, deselected or deactivated.
  Event<const std::string&> onEndEdit;
  // Return pressed while focused.
  Event<const std::string&> onSubmit;

  const std::string& GetText() const { return text_; }
  void SetText(std::string_view text);
  void SetTextWithoutNotify(std::string_view text);

  bool IsFocused() const { return focused_; }
  // Focuses it for typing (selecting it first).
  void ActivateInputField();
  void DeactivateInputField();

  // Caret and selection in characters; the selection is between the anchor and the caret.
  int CaretPosition() const { return caret_; }
  void SetCaretPosition(int position);
  int SelectionAnchor() const { return anchor_; }
  bool HasSelection() const { return anchor_ != caret_; }
  void SelectAll();

  // Editing as the keyboard does it (the focused field's update calls these).
  void InsertText(std::string_view utf8);
  void Backspace();
  void DeleteForward();
  void MoveCaret(int delta);
  void Submit();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& /*e*/) override {}
  void OnSelect() override;
  void OnDeselect() override;

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  std::u32string Validated(std::u32string_view in, int at, std::u32string_view current) const;
  void Apply(std::u32string next, bool notify);
  void UpdateDisplay();
  void UpdateCaret();
  int IndexAt(glm::vec2 screen, const PointerEventData& e) const;
  void EnsureCaretNodes();

  std::string text_;
  std::u32string chars_;
  int caret_ = 0;
  int anchor_ = 0;
  bool focused_ = false;
  double blinkStart_ = 0;
  NodeRef caretLayer_;
  NodeRef caretNode_;
  NodeRef selectionNode_;
};

}  // namespace engine::ui
