#pragma once

#include <optional>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {

// A UTF-8 label. Rich-text tags are off by default: turn `richText` on only
// for texts of our own, never for names or other text from outside.
class Text : public Graphic {
 public:
  std::string text;
  float fontSize = 36;
  bool bold = false;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  bool richText = false;
  float lineSpacing = 1;
  // Shrinks or grows the size between the bounds to fit the rectangle.
  bool autoSize = false;
  float minSize = 10;
  float maxSize = 72;
  // Characters shown (typewriters); negative shows all.
  int maxVisibleCharacters = -1;

  // The layout for the current rectangle, text and font (cached).
  const TextLayout& Layout() const;
  // Size used after auto-sizing.
  float ResolvedFontSize() const;
  float PreferredWidth() const;
  float PreferredHeight() const;
  int CharacterCount() const { return Layout().characterCount; }
  // Box of a character in local space; none when it is not placed (a line break).
  std::optional<Rect> CharacterBox(int index) const;

  void BuildMesh(UiMesh& mesh, const Rect& rect) const override;
  float PreferredSize(int axis) const override;

 private:
  struct Key {
    std::string text;
    TextSettings settings;
    Rect rect;
    float scale = 0;
    const void* font = nullptr;
    uint64_t generation = 0;
    bool autoSize = false;
    float minSize = 0, maxSize = 0;
    bool operator==(const Key& o) const;
  };
  const TextLayout& LayoutFor(const Rect& rect, bool allowAuto, bool wrapLines) const;
  float Scale() const;

  mutable Key key_;
  mutable TextLayout layout_;
  mutable bool hasLayout_ = false;
  mutable Key prefKey_;
  mutable TextLayout prefLayout_;
  mutable bool hasPref_ = false;
};

}  // namespace engine::ui
