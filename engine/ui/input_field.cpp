/*
 * Edits a line of text held as code points in chars_, with a UTF-8 copy in text_, and draws a
 * caret and selection for it. New characters from the keyboard or from code pass through
 * Validated, and edits end in Apply, which updates both strings, the caret and the display before
 * it notifies. Focus follows the UiSystem's selection: selecting the object leads to
 * ActivateInputField, deselecting it to DeactivateInputField. While focused, Update feeds the
 * frame's input to the editing methods and then places the caret.
 */
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {

bool IsControl(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

bool IsAsciiDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

bool IsAsciiLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

}  // namespace

void InputField::Start() {
  UpdateDisplay();
}

// Filters `in` against a growing copy of `current`, so each character is judged with the accepted
// ones already in place. A decimal field turns "1.2.3" into "1.23": the second point finds the
// first and is skipped. `at` must lie within `current`.
std::u32string InputField::Validated(std::u32string_view in, int at,
                                     std::u32string_view current) const {
  std::u32string out;
  std::u32string text(current);
  int pos = at;
  for (char32_t c : in) {
    bool ok = false;
    switch (contentType) {
      case ContentType::Standard:
        ok = !IsControl(c);
        break;
      case ContentType::Alphanumeric:
        ok = IsAsciiLetter(c) || IsAsciiDigit(c);
        break;
      case ContentType::IntegerNumber:
      case ContentType::DecimalNumber:
        if (IsAsciiDigit(c)) {
          // Nothing may go in front of the minus sign.
          ok = !(pos == 0 && !text.empty() && text[0] == U'-');
        } else if (c == U'-') {
          ok = pos == 0 && (text.empty() || text[0] != U'-');
        } else if (c == U'.' && contentType == ContentType::DecimalNumber) {
          ok = text.find(U'.') == std::u32string::npos &&
               !(pos == 0 && !text.empty() && text[0] == U'-');
        }
        break;
    }
    if (!ok) continue;
    // The limit counts code points, so 4 characters under a limit of 5 leave room for one more.
    // The text only grows here, so nothing later could fit either.
    if (characterLimit > 0 && static_cast<int>(text.size()) >= characterLimit) break;
    text.insert(text.begin() + pos, c);
    out.push_back(c);
    ++pos;
  }
  return out;
}

// Callers set caret_ for the new text first, so the clamp uses the new length and UpdateDisplay
// draws the final position. Listeners run last, and an edit that changes nothing raises no event.
void InputField::Apply(std::u32string next, bool notify) {
  bool changed = next != chars_;
  chars_ = std::move(next);
  text_ = text::EncodeUtf8(chars_);
  int n = static_cast<int>(chars_.size());
  caret_ = std::clamp(caret_, 0, n);
  anchor_ = std::clamp(anchor_, 0, n);
  UpdateDisplay();
  if (changed && notify) onValueChanged.Invoke(text_);
}

// The value is checked as if typed into an empty field. The caret keeps its index unless the new
// text is shorter: from 5, "abc" pulls it to 3.
void InputField::SetTextWithoutNotify(std::string_view value) {
  std::u32string in = text::DecodeUtf8Lossy(value);
  Apply(Validated(in, 0, U""), false);
}

void InputField::SetText(std::string_view value) {
  std::u32string in = text::DecodeUtf8Lossy(value);
  Apply(Validated(in, 0, U""), true);
}

void InputField::SetCaretPosition(int position) {
  caret_ = anchor_ = std::clamp(position, 0, static_cast<int>(chars_.size()));
  blinkStart_ = GetApp().GetTime().unscaledTime;
}

void InputField::SelectAll() {
  anchor_ = 0;
  caret_ = static_cast<int>(chars_.size());
}

// The selection is cut from a copy before validation, so the room it frees counts towards the
// limit. With limit 4 and "bc" selected in "abcd", inserting "xyz" leaves "ad", accepts "xy" and
// gives "axyd" with the caret at 3.
void InputField::InsertText(std::string_view utf8) {
  if (readOnly) return;
  std::u32string in = text::DecodeUtf8Lossy(utf8);
  int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
  std::u32string next = chars_;
  next.erase(next.begin() + a, next.begin() + b);
  // Only a character that gets in replaces the selection.
  std::u32string add = Validated(in, a, next);
  if (add.empty()) return;
  next.insert(static_cast<size_t>(a), add);
  caret_ = anchor_ = a + static_cast<int>(add.size());
  Apply(std::move(next), true);
  blinkStart_ = GetApp().GetTime().unscaledTime;
}

void InputField::Backspace() {
  if (readOnly) return;
  std::u32string next = chars_;
  if (HasSelection()) {
    int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    next.erase(next.begin() + a, next.begin() + b);
    caret_ = anchor_ = a;
  } else if (caret_ > 0) {
    next.erase(next.begin() + caret_ - 1);
    caret_ = anchor_ = caret_ - 1;
  }
  Apply(std::move(next), true);
}

void InputField::DeleteForward() {
  if (readOnly) return;
  std::u32string next = chars_;
  if (HasSelection()) {
    int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    next.erase(next.begin() + a, next.begin() + b);
    caret_ = anchor_ = a;
  } else if (caret_ < static_cast<int>(next.size())) {
    next.erase(next.begin() + caret_);
  }
  Apply(std::move(next), true);
}

// A selection collapses to its edge on the side of the move instead of stepping: from anchor 2 and
// caret 5, Left gives 2 and Right gives 5.
void InputField::MoveCaret(int delta) {
  int n = static_cast<int>(chars_.size());
  if (HasSelection())
    caret_ = delta < 0 ? std::min(anchor_, caret_) : std::max(anchor_, caret_);
  else
    caret_ = std::clamp(caret_ + delta, 0, n);
  anchor_ = caret_;
  blinkStart_ = GetApp().GetTime().unscaledTime;
}

void InputField::Submit() {
  if (!focused_) return;
  onSubmit.Invoke(text_);
  UiSystem& ui = UiSystem::Of(GetApp());
  if (ui.Selected() == &GetObject())
    ui.SetSelected(nullptr);  // deactivates through OnDeselect
  else
    DeactivateInputField();
}

// An unselected field comes through here twice: the first call only selects the object, and
// OnSelect calls back to take the focus. Once focused, a further call leaves caret and selection
// alone.
void InputField::ActivateInputField() {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  UiSystem& ui = UiSystem::Of(GetApp());
  if (ui.Selected() != &GetObject()) {
    ui.SetSelected(&GetObject());  // activates through OnSelect
    return;
  }
  if (focused_) return;
  focused_ = true;
  if (onFocusSelectAll)
    SelectAll();
  else
    caret_ = anchor_ = static_cast<int>(chars_.size());
  blinkStart_ = GetApp().GetTime().unscaledTime;
  UpdateCaret();
}

void InputField::DeactivateInputField() {
  // This guard, with focused_ cleared before the event, keeps onEndEdit to one call per focus even
  // when OnDisable comes here a second time.
  if (!focused_) return;
  focused_ = false;
  anchor_ = caret_;
  UpdateCaret();
  onEndEdit.Invoke(text_);
}

void InputField::OnSelect() {
  ActivateInputField();
}

void InputField::OnDeselect() {
  DeactivateInputField();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  UiSystem& ui = UiSystem::Of(GetApp());
  if (ui.Selected() == &GetObject()) ui.SetSelected(nullptr);
  DeactivateInputField();
}

void InputField::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  // The press that gives focus keeps the selection or end position set on activation; only later
  // presses place the caret.
  bool wasFocused = focused_;
  ActivateInputField();
  if (wasFocused) SetCaretPosition(IndexAt(e.position, e));
}

// Picks a gap between characters by comparing x with glyph centres. With cells 10 wide from 0, x =
// 14 is past the first centre (5) but before the second (15), so the result is 1. Height is
// ignored, and a point that can't be converted keeps the current caret.
int InputField::IndexAt(glm::vec2 screen, const PointerEventData& e) const {
  if (!textComponent || textComponent->IsDestroyed()) return caret_;
  RectTransform* rt = textComponent->GetRectTransform();
  glm::vec2 local;
  if (!rt || !ScreenPointToLocalPointInRectangle(*rt, screen, e.pressEventCamera, local))
    return caret_;
  const TextLayout& l = textComponent->Layout();
  int best = static_cast<int>(chars_.size());
  for (const LaidGlyph& g : l.glyphs) {
    if (local.x < g.cell.Center().x) return g.index;
    best = g.index + 1;
  }
  return std::min(best, static_cast<int>(chars_.size()));
}

void InputField::Update() {
  Selectable::Update();
  if (!focused_) return;
  const Input& in = GetApp().GetInput();
  // Text goes first, so a Return in the same frame submits what was typed with it.
  if (!in.TextThisFrame().empty()) InsertText(in.TextThisFrame());
  if (in.GetKeyDown(Key::Backspace)) Backspace();
  if (in.GetKeyDown(Key::Delete)) DeleteForward();
  if (in.GetKeyDown(Key::Left)) MoveCaret(-1);
  if (in.GetKeyDown(Key::Right)) MoveCaret(1);
  if (in.GetKeyDown(Key::Return)) Submit();
  UpdateCaret();
}

void InputField::UpdateDisplay() {
  if (textComponent && !textComponent->IsDestroyed()) {
    // With rich text on, typed tags would be read as markup, while the caret code takes glyph
    // indexes as positions in chars_.
    textComponent->richText = false;
    textComponent->text = text_;
  }
  if (placeholder && !placeholder->IsDestroyed()) placeholder->SetEnabled(chars_.empty());
  if (focused_) UpdateCaret();
}

void InputField::EnsureCaretNodes() {
  if (caretLayer_ || !textComponent || textComponent->IsDestroyed()) return;
  RectTransform* textRect = textComponent->GetRectTransform();
  if (!textRect || !textRect->GetObject().Parent()) return;
  SceneObject& parent = *textRect->GetObject().Parent();
  RectTransform& layer = AddNode(parent, "Caret Layer");
  layer.GetObject().AddComponent<LayoutElement>().ignoreLayout = true;
  layer.SetSiblingIndex(textRect->GetSiblingIndex());
  for (const char* name : {"Selection", "Caret"}) {
    RectTransform& n = AddNode(layer.GetObject(), name);
    n.pivot = glm::vec2(0);
    Image& img = n.GetObject().AddComponent<Image>();
    img.raycastTarget = false;
    img.SetEnabled(false);
    (std::string(name) == "Caret" ? caretNode_ : selectionNode_) = NodeRef(&n.GetObject());
  }
  caretLayer_ = NodeRef(&layer.GetObject());
}

void InputField::UpdateCaret() {
  // A field that never had focus gets no caret nodes; an existing layer is still updated, so that
  // it hides.
  if (!focused_ && !caretLayer_) return;
  EnsureCaretNodes();
  SceneObject* layerObj = caretLayer_.Get();
  SceneObject* caretObj = caretNode_.Get();
  SceneObject* selObj = selectionNode_.Get();
  if (!layerObj || !caretObj || !selObj || !textComponent || textComponent->IsDestroyed()) return;
  RectTransform* textRect = textComponent->GetRectTransform();
  RectTransform* layer = RectOf(*layerObj);
  Image* caretImg = caretObj->GetComponent<Image>();
  Image* selImg = selObj->GetComponent<Image>();
  if (!textRect || !layer || !caretImg || !selImg) return;
  // The layer covers the text exactly, so its children use the text's local space.
  layer->anchorMin = textRect->anchorMin;
  layer->anchorMax = textRect->anchorMax;
  layer->pivot = textRect->pivot;
  layer->sizeDelta = textRect->sizeDelta;
  layer->SetAnchoredPosition(textRect->AnchoredPosition());
  layer->GetObject().GetTransform().localRotation =
      textRect->GetObject().GetTransform().localRotation;
  layer->GetObject().GetTransform().localScale = textRect->GetObject().GetTransform().localScale;

  const TextLayout& l = textComponent->Layout();
  // Finds the x of the gap before character `index`, with its line's top and height. Earlier
  // glyphs push x to their right edge; the glyph at `index` replaces that with its own left edge,
  // so after a wrap the caret sits on the new line. Glyphs must come in index order, since the
  // scan stops early.
  auto xAt = [&](int index, float& top, float& height) {
    float x = l.lines.empty() ? 0 : l.lines[0].left;
    top = l.lines.empty() ? 0 : l.lines[0].top;
    height = l.lines.empty() ? textComponent->fontSize : l.lines[0].height;
    for (const LaidGlyph& g : l.glyphs) {
      const TextLine& line = l.lines[static_cast<size_t>(g.line)];
      if (g.index < index) {
        x = g.cell.XMax();
        top = line.top;
        height = line.height;
      } else {
        if (g.index == index) {
          x = g.cell.x;
          top = line.top;
          height = line.height;
        }
        break;
      }
    }
    return x;
  };
  Rect r = textRect->GetRect();
  auto place = [&](RectTransform& n, float x, float top, float w, float h) {
    // Anchored at the layer's pivot: positions are the text's local coordinates.
    glm::vec2 anchor =
        glm::vec2(r.width > 0 ? -r.x / r.width : 0, r.height > 0 ? -r.y / r.height : 0);
    // A text rectangle 200 wide with r.x = -50 gives an anchor of 0.25, where local x is 0. Equal
    // anchors make sizeDelta the size itself.
    n.anchorMin = n.anchorMax = anchor;
    n.sizeDelta = glm::vec2(w, h);
    n.SetAnchoredPosition({x, top - h});
  };
  float top, height;
  float cx = xAt(caret_, top, height);
  // An empty field shows its placeholder: the caret waits just before the placeholder's first
  // line rather than over its middle.
  auto* hint = dynamic_cast<Text*>(placeholder);
  RectTransform* hintRect = hint && !hint->IsDestroyed() ? hint->GetRectTransform() : nullptr;
  if (chars_.empty() && hintRect && hint->IsEnabled() && !hint->Layout().lines.empty()) {
    const TextLine& line = hint->Layout().lines[0];
    glm::vec3 from = textRect->InverseTransformPoint(
        hintRect->TransformPoint(glm::vec3(line.left, line.top, 0)));
    glm::vec3 to = textRect->InverseTransformPoint(
        hintRect->TransformPoint(glm::vec3(line.left, line.top - line.height, 0)));
    cx = from.x - 2 * caretWidth;
    top = from.y;
    height = from.y - to.y;
  }
  // Lit for the first half of each period: at a rate of 0.85, about 0.59 of 1.18 seconds. The
  // floor of 0.01 avoids dividing by zero; a rate of 0 or less gives a steady caret below.
  bool blinkOn =
      std::fmod(GetApp().GetTime().unscaledTime - blinkStart_,
                1.0 / std::max(caretBlinkRate, 0.01f)) < 0.5 / std::max(caretBlinkRate, 0.01f);
  caretImg->color = caretColor;
  caretImg->SetEnabled(focused_ && !HasSelection() && (caretBlinkRate <= 0 || blinkOn));
  place(*RectOf(*caretObj), cx - caretWidth * 0.5f, top, caretWidth, height);
  if (focused_ && HasSelection()) {
    float t0, h0, t1, h1;
    float x0 = xAt(std::min(anchor_, caret_), t0, h0);
    float x1 = xAt(std::max(anchor_, caret_), t1, h1);
    // One rectangle can't follow several lines, so a selection that ends on another line is drawn
    // out to the layout's width on its starting line.
    if (t1 != t0) x1 = l.lines.empty() ? x0 : l.lines[0].left + l.width;
    selImg->color = selectionColor;
    selImg->SetEnabled(true);
    place(*RectOf(*selObj), x0, t0, std::max(0.0f, x1 - x0), h0);
  } else {
    selImg->SetEnabled(false);
  }
}

}  // namespace engine::ui
