// Text measure and wrapping with the fixed-advance measuring font (every
// character advances half the size; lines are 1.2 sizes apart), and the
// rich-text switch.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {
namespace {

// Checks text parsing, line breaking, alignment and automatic sizing against numbers that can be
// worked out by hand, since a character is always half the font size wide. The first tests call
// the parser and the layout directly, without an app, and the last one goes through a Text
// component on a canvas. Layout lines hold index ranges into the parsed characters, with the end
// excluded, so this helper parses the source again to turn them into strings. It narrows
// characters to char and therefore suits ASCII text.
std::vector<std::string> Lines(const TextLayout& l, std::string_view src, bool rich = false) {
  auto chars = ParseRichText(src, rich, 20, false, glm::vec4(1));
  std::vector<std::string> out;
  for (const TextLine& line : l.lines) {
    std::string s;
    for (int i = line.firstChar; i < line.endChar; ++i) s += static_cast<char>(chars[i].c);
    out.push_back(s);
  }
  return out;
}

TEST(UiTextLayoutTest, WrapsAtSpacesAndBreaksLongWords) {
  FixedAdvanceFont font;
  TextSettings s;
  s.fontSize = 20;  // advance 10, line height 24
  // At width 120 "hello world" takes 110 and fits, while adding " foo" would need 150. At width 45
  // four characters fit, so a long word is cut every four. In "a  b" the first line keeps a space,
  // but the widest line is 10 because trailing spaces are not measured.
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> lines;
    float widest;
  };
  const Case cases[] = {
      {"hello world foo", 120, {"hello world", "foo"}, 110},
      {"hello world foo", 0, {"hello world foo"}, 150},  // no width: no wrapping
      {"abcdefghij", 45, {"abcd", "efgh", "ij"}, 40},
      {"one\ntwo three", 1000, {"one", "two three"}, 90},
      {"a  b", 25, {"a ", "b"}, 10},  // spaces at a break stay off the next line
      {"", 100, {""}, 0},
  };
  for (const Case& c : cases) {
    TextLayout l = LayoutText(c.text, s, Rect{0, 0, c.width, 500}, font, 1);
    EXPECT_EQ(Lines(l, c.text), c.lines) << c.text;
    EXPECT_FLOAT_EQ(l.width, c.widest) << c.text;
    // Empty text still counts as one line and is 24 high.
    EXPECT_FLOAT_EQ(l.height, 24.0f * static_cast<float>(c.lines.size())) << c.text;
  }
}

TEST(UiTextLayoutTest, AlignsLinesAndTheBlock) {
  FixedAdvanceFont font;
  TextSettings s;
  s.fontSize = 20;
  // Centred on the origin with y pointing up: the top edge is 50 and the bottom -50. The text is
  // 40 by 24, so centring it gives left -20 and top 12, and the lower alignments give top -50 + 24
  // = -26.
  Rect rect{-100, -50, 200, 100};
  struct Case {
    TextAnchor a;
    float left, top;
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, -100, 50},   {TextAnchor::UpperRight, 100 - 40, 50},
      {TextAnchor::MiddleCenter, -20, 12}, {TextAnchor::LowerCenter, -20, -50 + 24},
      {TextAnchor::LowerRight, 60, -26},
  };
  for (const Case& c : cases) {
    s.alignment = c.a;
    TextLayout l = LayoutText("abcd", s, rect, font, 1);
    // Stops the test here on a wrong count, because the checks below index the first line.
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_FLOAT_EQ(l.lines[0].left, c.left) << static_cast<int>(c.a);
    EXPECT_FLOAT_EQ(l.lines[0].top, c.top) << static_cast<int>(c.a);
    EXPECT_FLOAT_EQ(l.glyphs[0].cell.x, c.left);
  }
}

TEST(UiTextLayoutTest, RichTextOnlyWhenAskedAndMalformedTagsStayText) {
  glm::vec4 white(1);
  auto plain = ParseRichText("<b>x</b>", false, 20, false, white);
  // The tags count as ordinary characters: 3 + 1 + 4 = 8.
  EXPECT_EQ(plain.size(), 8u);
  auto rich = ParseRichText("<b>x</b>y", true, 20, false, white);
  ASSERT_EQ(rich.size(), 2u);
  EXPECT_TRUE(rich[0].bold);
  EXPECT_FALSE(rich[1].bold);

  auto colored =
      ParseRichText("a<color=#ff0000>b</color><color=black>c</color>", true, 20, false, white);
  ASSERT_EQ(colored.size(), 3u);
  // Text outside a colour tag is marked as not coloured, which tells it apart from text given a
  // colour on purpose.
  EXPECT_FALSE(colored[0].colored);
  EXPECT_EQ(colored[1].color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(colored[2].color, glm::vec4(0, 0, 0, 1));

  auto sized = ParseRichText("<size=40>A</size><size=50%>b</size>c<br>d", true, 20, false, white);
  ASSERT_EQ(sized.size(), 5u);
  EXPECT_FLOAT_EQ(sized[0].size, 40);
  // A percentage refers to the base size: 50% of 20 is 10. After the closing tag the size is 20
  // again.
  EXPECT_FLOAT_EQ(sized[1].size, 10);
  EXPECT_FLOAT_EQ(sized[2].size, 20);
  EXPECT_EQ(sized[3].c, U'\n');

  for (const char* bad : {"<color=nope>x", "<size=abc>x", "<unknown>x", "a<b", "<color=#12>x"}) {
    auto chars = ParseRichText(bad, true, 20, false, white);
    std::u32string s;
    for (auto& c : chars) s += c.c;
    // A tag that is unknown, unclosed or has a bad value keeps all its characters. Byte and
    // character counts can be compared because these strings are ASCII.
    EXPECT_EQ(s.size(), std::string(bad).size()) << bad;
  }
  // Ill-formed UTF-8 shows a replacement character instead of breaking.
  auto broken = ParseRichText(
      "a\xff"
      "b",
      false, 20, false, white);
  // The bad byte becomes one character and its neighbours survive. The literal is split in two
  // because b is a hex digit and would otherwise be read as part of the escape.
  ASSERT_EQ(broken.size(), 3u);
  EXPECT_EQ(broken[1].c, U'\uFFFD');
}

class UiTextTest : public ::testing::Test {
 protected:
  UiTextTest() {
    app.GetScreen().width = 1000;
    app.GetScreen().height = 1000;
    canvas = &CreateCanvas(app, "Canvas");
    RectTransform& r = AddNode(canvas->GetObject(), "Label");
    // With the default centred placement the label's own rectangle runs from -100 to 100 and from
    // -50 to 50.
    r.sizeDelta = {200, 100};
    text = &r.GetObject().AddComponent<Text>();
    text->fontSize = 20;
  }
  App app;
  Canvas* canvas;
  Text* text;
};

TEST_F(UiTextTest, LabelMeasuresUtf8AndSizesItself) {
  text->text = "Hazır";
  // Characters are counted, not bytes: the dotless i takes two bytes in UTF-8.
  EXPECT_EQ(text->CharacterCount(), 5);
  EXPECT_FLOAT_EQ(text->PreferredWidth(), 50);
  text->text = "aaaa bbbb cccc dddd eeee";  // 24 characters, 240 wide
  // The preferred width ignores wrapping, while the preferred height below uses the label's real
  // width of 200.
  EXPECT_FLOAT_EQ(text->PreferredWidth(), 240);
  EXPECT_FLOAT_EQ(text->PreferredHeight(), 48);  // two lines in 200
  auto box = text->CharacterBox(20);
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->x, -99);  // first character of the second line, its bitmap box
  // The second line's top is 50 - 24 = 26; 18 down and 14 up again give 22.
  EXPECT_FLOAT_EQ(box->YMax(), 50 - 24 - 0.9f * 20 + 0.7f * 20);
  // An index past the end gives no box.
  EXPECT_FALSE(text->CharacterBox(99));

  // Names from outside are shown as written.
  text->text = "<color=red>Bob</color>";
  // Rich text is off until asked for, so the tags are counted: 11 + 3 + 8 = 22.
  EXPECT_EQ(text->CharacterCount(), 22);
  text->richText = true;
  EXPECT_EQ(text->CharacterCount(), 3);

  // Auto-size takes the largest size that fits.
  text->richText = false;
  text->text = "abcdefghij";  // 10 characters: fits 200 wide up to size 40
  text->autoSize = true;
  text->minSize = 10;
  text->maxSize = 60;
  // Wrapping would let larger sizes fit by cutting the word: at 41 two lines are 98.4 high and
  // still fit in 100.
  text->wrap = false;
  EXPECT_FLOAT_EQ(text->ResolvedFontSize(), 40);
  RectOf(text->GetObject())->sizeDelta = {100, 100};
  // Half the width gives half the size, and the new value is there without a frame in between.
  EXPECT_FLOAT_EQ(text->ResolvedFontSize(), 20);
}

}  // namespace
}  // namespace engine::ui
