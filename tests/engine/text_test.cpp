/*
 * Pins the text functions to exact results: UTF-8 in both directions, character classes, casing,
 * trimming, stripping, composite formatting, rounding and dates. The tests mostly walk a table of
 * inputs and expected values. Non-ASCII strings are written as byte escapes where the encoding
 * itself matters. Malformed input runs through many tables, because functions treat it
 * differently: strict decoding refuses it, trimming and casing copy it, and stripping replaces it.
 * The date test also changes process state, switching TZ and putting it back.
 */
#include "engine/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

namespace text = engine::text;
using namespace std::string_literals;

TEST(TextUtf8Test, StrictDecodeAcceptsWellFormedAndRejectsTheRest) {
  struct Case {
    std::string bytes;
    // An empty input decodes to an empty string, which is a success, so failure needs its own
    // value: nullopt.
    std::optional<std::u32string> decoded;
  };
  // The accepted rows sit on the edges of the encoding lengths: C2 80 is the first two-byte form
  // and DF BF the last. ED 9F BF and EE 80 80 stand on either side of the surrogate gap. The row
  // with an embedded NUL needs the s suffix, since building a string from a plain literal would
  // stop at the NUL.
  const Case cases[] = {
      {"", U""},
      {"abc", U"abc"},
      {"\xC2\x80", U"\u0080"},
      {"\xDF\xBF", U"\u07FF"},
      {"\xE0\xA0\x80", U"\u0800"},
      {"\xED\x9F\xBF", U"\uD7FF"},
      {"\xEE\x80\x80", U"\uE000"},
      {"\xEF\xBF\xBF", U"\uFFFF"},
      {"\xF0\x90\x80\x80", U"\U00010000"},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"Haz\xC4\xB1r", U"Haz\u0131r"},
      {"a\0b"s, U"a\0b"s},
      // overlong forms
      {"\xC0\x80", std::nullopt},
      {"\xC1\xBF", std::nullopt},
      {"\xE0\x9F\xBF", std::nullopt},
      {"\xF0\x8F\xBF\xBF", std::nullopt},
      // surrogates
      {"\xED\xA0\x80", std::nullopt},
      {"\xED\xBF\xBF", std::nullopt},
      // above U+10FFFF
      {"\xF4\x90\x80\x80", std::nullopt},
      {"\xF5\x80\x80\x80", std::nullopt},
      // truncated, stray and impossible bytes
      {"\xE2\x82", std::nullopt},
      {"a\xF0\x9F\x98", std::nullopt},
      {"\x80", std::nullopt},
      {"a\xBF", std::nullopt},
      {"\xFE", std::nullopt},
      {"\xFF", std::nullopt},
      {"\xC3(", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(text::DecodeUtf8(c.bytes), c.decoded);
    EXPECT_EQ(text::IsValidUtf8(c.bytes), c.decoded.has_value());
    // Only decodable rows make the round trip; the others hold no string to encode, and
    // dereferencing an empty optional is undefined.
    if (c.decoded) {
      EXPECT_EQ(text::EncodeUtf8(*c.decoded), c.bytes);
    }
  }
}

// A prefix that could still have become a character gives one U+FFFD, and the byte that broke it
// is read again, so E2 82 followed by A keeps the A. F0 cannot be followed by 80, so F0 80 80
// gives one replacement for F0 and one for each stray 80.
TEST(TextUtf8Test, LossyDecodeReplacesEachMaximalIllFormedPart) {
  const std::pair<std::string, std::u32string> cases[] = {
      {"\xE2\x82"
       "A",
       U"\uFFFDA"},                             // truncated prefix is one part
      {"\xF0\x9F\x98", U"\uFFFD"},              // truncated at the end
      {"\xF0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},  // bad second byte: each byte alone
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xC0\xAF", U"\uFFFD\uFFFD"},
      {"a\xFF"
       "b\xE2\x82\xAC",
       U"a\uFFFDb\u20AC"},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(text::DecodeUtf8Lossy(bytes), expected);
  }
}

TEST(TextUtf8Test, EncodeReplacesValuesThatAreNotScalars) {
  EXPECT_EQ(text::EncodeUtf8(U'A'), "A");
  EXPECT_EQ(text::EncodeUtf8(U'\u00E9'), "\xC3\xA9");
  EXPECT_EQ(text::EncodeUtf8(U'\u20AC'), "\xE2\x82\xAC");
  EXPECT_EQ(text::EncodeUtf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
  EXPECT_EQ(text::EncodeUtf8(char32_t{0xD800}), "\xEF\xBF\xBD");
  EXPECT_EQ(text::EncodeUtf8(char32_t{0x110000}), "\xEF\xBF\xBD");
}

TEST(TextUtf8Test, Utf16LengthCountsCodeUnits) {
  // The input is UTF-8 but the count is in UTF-16 units, so a four-byte character counts 2. The
  // row with two letters and two emoji gives 2 + 2 * 2 = 6.
  const std::pair<std::string, size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xC3\xA9t\xC3\xA9", 3},  // été
      {"\xE2\x82\xAC", 1},       // euro sign
      {"\xF0\x9F\x98\x80", 2},   // emoji: a surrogate pair
      {"ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 6},
      {"a\xFF", 2},  // a bad byte counts as one replacement
  };
  for (const auto& [s, n] : cases) {
    SCOPED_TRACE(testing::PrintToString(s));
    EXPECT_EQ(text::Utf16Length(s), n);
  }
}

TEST(TextClassTest, WhiteSpaceIsTheUnicodeSet) {
  // The values 0x2000, 0x2005 and 0x200A sample the ends and middle of one run of spaces.
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A,
                     0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
    EXPECT_TRUE(text::IsWhiteSpace(c)) << std::hex << static_cast<uint32_t>(c);
  // These are near misses: controls next to the tab-to-return range and invisible characters such
  // as the zero-width space, which do not have the White_Space property.
  for (char32_t c : {0x00, 0x08, 0x0E, 0x1C, 0x1F, 0x41, 0x5F, 0x180E, 0x200B, 0x2060, 0xFEFF})
    EXPECT_FALSE(text::IsWhiteSpace(c)) << std::hex << static_cast<uint32_t>(c);
  EXPECT_TRUE(text::IsNullOrWhiteSpace(""));
  // The three bytes at the end are U+3000, so the check has to decode rather than look at single
  // bytes.
  EXPECT_TRUE(text::IsNullOrWhiteSpace(" \t\xE3\x80\x80"));
  EXPECT_FALSE(text::IsNullOrWhiteSpace(" x "));
  // A malformed byte counts as content, so a string holding one is not blank.
  EXPECT_FALSE(text::IsNullOrWhiteSpace(" \xFF"));
}

TEST(TextClassTest, LetterOrDigitCoversScriptsAndSkipsSymbols) {
  // Beyond plain alphabets, the list has a modifier letter (U+02B0), Arabic and full-width digits
  // (U+0663, U+FF11) and a letter outside the 16-bit range (U+20000).
  for (char32_t c :
       {U'a',      U'Z',      U'0',      U'9',      U'\u00AA',     U'\u00E9', U'\u0131',
        U'\u00DF', U'\u03A9', U'\u0436', U'\u05D0', U'\u0663',     U'\u0E01', U'\u3042',
        U'\u4E2D', U'\uAC00', U'\uFF21', U'\uFF11', U'\U00020000', U'\u02B0'})
    EXPECT_TRUE(text::IsLetterOrDigit(c)) << std::hex << static_cast<uint32_t>(c);
  // Being a number is not enough: superscript two, one half and the Roman numeral U+2160 are not
  // decimal digits. A combining mark alone is no letter either, and values that are not scalars
  // give false.
  for (char32_t c :
       {U' ', U'_', U'-', U'!', U'#', U'\u00B2', U'\u00BD', U'\u00D7', U'\u0300', U'\u2160',
        U'\u3000', U'\u30FB', U'\U0001F600', char32_t{0xD800}, char32_t{0x110000}})
    EXPECT_FALSE(text::IsLetterOrDigit(c)) << std::hex << static_cast<uint32_t>(c);
}

TEST(TextCaseTest, UpperAndLowerInvariant) {
  struct Case {
    std::string in, upper, lower;
  };
  // Case mapping is one character to one character, with no locale or context. That is why ß does
  // not grow to SS, and why a final sigma (CF 82) becomes the ordinary capital but is left alone
  // by lowering. The title-case digraph changes in both directions.
  const Case cases[] = {
      {"k7pq5", "K7PQ5", "k7pq5"},
      {"Hello World!", "HELLO WORLD!", "hello world!"},
      {"\xC3\xA9\xC3\xA0\xC3\xBE", "\xC3\x89\xC3\x80\xC3\x9E", "\xC3\xA9\xC3\xA0\xC3\xBE"},
      {"\xC3\xBF", "\xC5\xB8", "\xC3\xBF"},  // ÿ -> Ÿ
      {"stra\xC3\x9F"
       "e",
       "STRA\xC3\x9F"
       "E",
       "stra\xC3\x9F"
       "e"},                                 // ß has no single upper
      {"\xC4\xB1", "\xC4\xB1", "\xC4\xB1"},  // dotless i stays
      {"\xC4\xB0", "\xC4\xB0", "\xC4\xB0"},  // dotted I stays
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "\xC5\x81\xC3\x93"
       "D\xC5\xB9",
       "\xC5\x82\xC3\xB3"
       "d\xC5\xBA"},
      {"\xC7\x85", "\xC7\x84", "\xC7\x86"},  // title-case digraph
      {"\xCE\xB1\xCE\xB2\xCF\x82", "\xCE\x91\xCE\x92\xCE\xA3", "\xCE\xB1\xCE\xB2\xCF\x82"},
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
       "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2",
       "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},  // Привет
      {"\xE1\xBA\xA1", "\xE1\xBA\xA0", "\xE1\xBA\xA1"},      // ạ -> Ạ
      {"\xEF\xBD\x81", "\xEF\xBC\xA1", "\xEF\xBD\x81"},      // full-width a
      {"a\xFF"
       "b",
       "A\xFF"
       "B",
       "a\xFF"
       "b"},  // bad bytes copied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(text::ToUpperInvariant(c.in), c.upper);
    EXPECT_EQ(text::ToLowerInvariant(c.in), c.lower);
  }
  EXPECT_TRUE(text::EqualsIgnoreCaseInvariant("ab7Cd", "AB7cD"));
  EXPECT_FALSE(text::EqualsIgnoreCaseInvariant("ab7Cd", "AB7cE"));
}

TEST(TextTrimTest, TrimsAnyUnicodeWhiteSpace) {
  struct Case {
    // The fields start and end name the side that gets trimmed, so start still has its trailing
    // white space.
    std::string in, both, start, end;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"abc", "abc", "abc", "abc"},
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\t\r\n x\n", "x", "x\n", "\t\r\n x"},
      {"\xE3\x80\x80x\xC2\xA0", "x", "x\xC2\xA0", "\xE3\x80\x80x"},  // ideographic, no-break
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // ZWSP is not white
      {" x\xFF ", "x\xFF", "x\xFF ", " x\xFF"},                              // bad bytes are kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(text::Trim(c.in), c.both);
    EXPECT_EQ(text::TrimStart(c.in), c.start);
    EXPECT_EQ(text::TrimEnd(c.in), c.end);
  }
}

TEST(TextStripTest, DropsControlsAndRepairsBadBytes) {
  // Controls are dropped with nothing put in their place, so words around a tab or newline run
  // together. C1 controls share the lead byte C2 with the no-break space, so the choice depends on
  // the whole character.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"a\tb\nc\rd", "abcd"},
      {"\x01x\x1F\x7F", "x"},
      {"a\0b"s, "ab"},
      {"\xC2\x80x\xC2\x9F", "x"},                // C1 controls
      {"\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},  // no-break space and é stay
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(testing::PrintToString(in));
    EXPECT_EQ(text::StripControlChars(in), out);
  }
}

TEST(TextFormatTest, CompositeFormats) {
  struct Case {
    std::string got, want;
  };
  // Fixed-point rounding follows the exact binary value: 12.345f lies just above the tie and gives
  // 12.35, while -0.25 is a true tie and goes to the even -0.2. Digit counts are minimums, so 123
  // under 00 stays 123, and the sign is not counted, so -7 under D3 is -007. A # drops zeros, even
  // the one before the point. Alignment counts characters, not bytes: é takes two bytes but gets
  // two spaces in a width of 3.
  const Case cases[] = {
      {text::Format("{0}:{1:00}", 3, 7), "3:07"},
      {text::Format("{0}:{1:00}", 12, 0), "12:00"},
      {text::Format("{0:00}:{1:00}", 5, 123), "05:123"},
      {text::Format("Ping: {0:F2} ms", 12.345f), "Ping: 12.35 ms"},
      {text::Format("{0:F2}", 0.0), "0.00"},
      {text::Format("{0:F2}", 2.675), "2.67"},  // 2.675 is just below in binary
      {text::Format("{0:F0} {1:F1}", 1234.5678, -0.25), "1235 -0.2"},
      {text::Format("{0:F2}", 3), "3.00"},
      {text::Format("{0:F}", 1.5), "1.50"},
      {text::Format("{0:D2} {1:D3} {2:D}", 5, -7, 42), "05 -007 42"},
      {text::Format("{0:00} {1:000}", -5, 1234), "-05 1234"},
      {text::Format("{0:0.00} {1:#.##} {2:0.#}", 2.5, 0.5, 3.0), "2.50 .5 3"},
      {text::Format("{0:N2} {1:N0}", 1234567.891, -1234567), "1,234,567.89 -1,234,567"},
      {text::Format("{0} {1} {2} {3}", 42, -7L, 9000000000LL, 18446744073709551615ULL),
       "42 -7 9000000000 18446744073709551615"},
      {text::Format("{0} {1}", true, false), "True False"},
      {text::Format("{0}|{1}|{2}", "c", std::string("s"), std::string_view("v")), "c|s|v"},
      {text::Format("'{0}' '{1}'", '_', U'\u00E9'), "'_' '\xC3\xA9'"},
      {text::Format("{1}{0}{1}", "a", "b"), "bab"},
      {text::Format("{{0}} {{{0}}} }}", 1), "{0} {1} }"},
      {text::Format("[{0,4}] [{0,-4}] [{1,3}]", 7, "\xC3\xA9"), "[   7] [7   ] [  \xC3\xA9]"},
      {text::Format("{0:F2}", "text"), "text"},  // strings ignore the format
      {text::Format("no items"), "no items"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TextFormatTest, DefaultFloatTextIsShortestRoundTrip) {
  struct Case {
    std::string got, want;
  };
  // A float has to be formatted as a float; widened to double, 0.1f would print as
  // 0.10000000149011612. The switch to exponents also depends on the type: a double changes at
  // 1E+15, while the float 16777216 already does with eight digits. On the small side 0.0001 is
  // still written out and 0.00001 is not.
  const Case cases[] = {
      {text::Format("{0}", 0.1f), "0.1"},
      {text::Format("{0}", 0.1), "0.1"},
      {text::Format("{0}", 1.0 / 3), "0.3333333333333333"},
      {text::Format("{0}", 1.0f / 3), "0.33333334"},
      {text::Format("{0}", 2.0), "2"},
      {text::Format("{0}", -1.5f), "-1.5"},
      {text::Format("{0}", -0.0), "-0"},
      {text::Format("{0}", 0.0001), "0.0001"},
      {text::Format("{0}", 0.00001), "1E-05"},
      {text::Format("{0}", 123456789012345.0), "123456789012345"},
      {text::Format("{0}", 1e15), "1E+15"},
      {text::Format("{0}", 1.5e300), "1.5E+300"},
      {text::Format("{0}", 1234567.0f), "1234567"},
      {text::Format("{0}", 16777216.0f), "1.6777216E+07"},
      {text::Format("{0} {1} {2}", NAN, INFINITY, -INFINITY), "NaN Infinity -Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TextFormatTest, BadItemsAreLeftAsTheyStand) {
  // A refused item is copied as text and the scan goes on, so a good item after it is still filled
  // in. In "{0 {0}" the second brace ends the unfinished item and opens a valid one. The index
  // 99999999999 does not fit in 32 bits and must not wrap round to an existing argument.
  const std::pair<std::string, std::string> cases[] = {
      {text::Format("{1}", 5), "{1}"},  // missing argument
      {text::Format("{x} {0}", 5), "{x} 5"},
      {text::Format("{-1}", 5), "{-1}"},
      {text::Format("{0", 5), "{0"},  // never closed
      {text::Format("{0 {0}", 5), "{0 5"},
      {text::Format("{}", 5), "{}"},
      {text::Format("{0:Q2}", 5), "{0:Q2}"},    // unknown format
      {text::Format("{0:D2}", 1.5), "{0:D2}"},  // integer format on a float
      {text::Format("{0:F123}", 1.5), "{0:F123}"},
      {text::Format("{0:0.0.0}", 1.5), "{0:0.0.0}"},
      {text::Format("{0,x}", 1), "{0,x}"},
      {text::Format("{0,99999}", 1), "{0,99999}"},
      {text::Format("{99999999999}", 1), "{99999999999}"},
      {text::Format("a } b", 1), "a } b"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(TextRoundTest, HalfToEven) {
  // The last rows catch rounding done as floor(x + 0.5). For 0.49999999999999994 that sum rounds
  // up to 1, and for 4503599627370497, which is 2^52 + 1, adding a half moves to the next even
  // integer.
  const std::pair<double, double> cases[] = {
      {0.5, 0.0},
      {1.5, 2.0},
      {2.5, 2.0},
      {3.5, 4.0},
      {-0.5, -0.0},
      {-1.5, -2.0},
      {-2.5, -2.0},
      {2.4999, 2.0},
      {2.5000001, 3.0},
      {-2.7, -3.0},
      {0.0, 0.0},
      {1e16 + 2, 1e16 + 2},
      {4503599627370497.0, 4503599627370497.0},
      {0.49999999999999994, 0.0},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(text::RoundHalfEven(in), out) << in;
    // The sign bit needs its own check because -0.0 == 0.0 holds, and -0.5 has to round to -0.0.
    EXPECT_EQ(std::signbit(text::RoundHalfEven(in)), std::signbit(out)) << in;
  }
  EXPECT_TRUE(std::isnan(text::RoundHalfEven(NAN)));
  EXPECT_EQ(text::RoundHalfEven(INFINITY), INFINITY);

  // The float version has its own limits: 8388609 is 2^23 + 1, where floats no longer have
  // fractions. The ping rows are ties, 33.5 going up to 34 and 32.5 down to 32.
  const std::pair<float, float> floats[] = {
      {0.5f, 0.0f},
      {1.5f, 2.0f},
      {2.5f, 2.0f},
      {-3.5f, -4.0f},
      {0.49999997f, 0.0f},
      {12.5f, 12.0f},
      {8388609.0f, 8388609.0f},
      {-0.25f, -0.0f},
      // mean of two middle pings in float32, then rounded
      {(31.0f + 36.0f) / 2.0f, 34.0f},
      {(30.0f + 35.0f) / 2.0f, 32.0f},
  };
  for (const auto& [in, out] : floats) {
    EXPECT_EQ(text::RoundHalfEvenF(in), out) << in;
    EXPECT_EQ(std::signbit(text::RoundHalfEvenF(in)), std::signbit(out)) << in;
  }
}

TEST(TextDateTest, FormatsUtcAndLocalDates) {
  using namespace std::chrono;
  // Builds a time point in UTC, since sys_days counts days from the epoch without any time zone.
  auto at = [](int y, unsigned m, unsigned d, int h) {
    return system_clock::time_point(sys_days(year(y) / month(m) / day(d))) + hours(h);
  };
  EXPECT_EQ(text::FormatDate(system_clock::time_point{}, false), "1970-01-01");
  EXPECT_EQ(text::FormatDate(at(2024, 2, 29, 23) + minutes(59) + seconds(59), false), "2024-02-29");
  EXPECT_EQ(text::FormatDate(at(2031, 12, 31, 0), false), "2031-12-31");
  // Half a day before the epoch is a negative time. Cutting it towards zero would give 1970-01-01,
  // so the day has to be rounded down.
  EXPECT_EQ(text::FormatDate(at(1969, 12, 31, 12), false), "1969-12-31");

  // Local time in a zone five hours behind UTC: 02:00 UTC is still the day before.
  const char* old = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
  // pointer serves only to tell whether TZ was set.
  std::string saved = old ? old : "";
  // POSIX counts the offset as hours to add to local time to reach UTC, so +5 means behind UTC.
  setenv("TZ", "XST+5", 1);
  // The C library keeps the zone it last read, so tzset is needed after each change of TZ.
  tzset();
  EXPECT_EQ(text::FormatDate(at(2024, 3, 1, 2), true), "2024-02-29");
  EXPECT_EQ(text::FormatDate(at(2024, 3, 1, 6), true), "2024-03-01");
  // An unset TZ is not the same as an empty one, so the two cases are restored differently. The
  // checks above are EXPECT, which do not return early, so this code is reached even when one
  // fails.
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
