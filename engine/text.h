#pragma once

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// Culture-independent text helpers on UTF-8 strings.
namespace engine::text {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

// --- UTF-8 ---

// Decodes one code point starting at `pos` and advances `pos`. On an ill-formed
// sequence (overlong, surrogate, above U+10FFFF, truncated, stray byte) sets `out`
// to U+FFFD, skips the maximal ill-formed subpart (at least one byte) and returns false.
bool DecodeNext(std::string_view s, size_t& pos, char32_t& out);
bool IsValidUtf8(std::string_view s);
// Strict decode: nothing on any ill-formed sequence.
std::optional<std::u32string> DecodeUtf8(std::string_view s);
// Ill-formed parts become U+FFFD.
std::u32string DecodeUtf8Lossy(std::string_view s);
// Surrogates and values above U+10FFFF are encoded as U+FFFD.
std::string EncodeUtf8(char32_t c);
std::string EncodeUtf8(std::u32string_view s);
void AppendUtf8(std::string& out, char32_t c);
// UTF-16 code units the text takes (an ill-formed part counts as one U+FFFD).
size_t Utf16Length(std::string_view s);

// --- Classification and case ---

// The Unicode White_Space set.
bool IsWhiteSpace(char32_t c);
// True when the text is empty or only white space (ill-formed bytes are not white space).
bool IsNullOrWhiteSpace(std::string_view s);
// Letters (any script, general categories L*) and decimal digits (Nd), approximated by ranges.
bool IsLetterOrDigit(char32_t c);
// Simple invariant case mapping: ASCII, Latin-1, Latin Extended-A/B and Additional, Greek,
// Cyrillic, Armenian, full-width Latin. Dotless i and dotted I map to themselves.
char32_t ToUpperInvariant(char32_t c);
char32_t ToLowerInvariant(char32_t c);
// Ill-formed bytes are copied unchanged.
std::string ToUpperInvariant(std::string_view s);
std::string ToLowerInvariant(std::string_view s);
// Ordinal comparison after invariant upper-casing.
bool EqualsIgnoreCaseInvariant(std::string_view a, std::string_view b);

// Removes leading and/or trailing Unicode white space.
std::string Trim(std::string_view s);
std::string TrimStart(std::string_view s);
std::string TrimEnd(std::string_view s);

// Drops C0 controls, DEL and C1 controls; ill-formed bytes become U+FFFD.
std::string StripControlChars(std::string_view s);

// --- Numbers and dates ---

// Rounds to the nearest integer, ties to the even one (independent of the FPU mode).
double RoundHalfEven(double v);
// Same in float32 arithmetic.
float RoundHalfEvenF(float v);

// "yyyy-MM-dd" of the time point in UTC, or in the local time zone.
std::string FormatDate(std::chrono::system_clock::time_point t, bool local);

// --- Composite format ---

namespace detail {
template <class T>
concept FormatInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                        !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
                        !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;
}  // namespace detail

// One argument of Format. Holds a view of string arguments: use it only within the call.
// Enums are not accepted: convert them to a name or a number first.
class FormatArg {
 public:
  enum class Kind { Int, UInt, Float, Double, String, Bool, Char };

  template <detail::FormatInteger T>
  FormatArg(T v) {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Int;
      i_ = static_cast<int64_t>(v);
    } else {
      kind_ = Kind::UInt;
      u_ = static_cast<uint64_t>(v);
    }
  }
  FormatArg(bool v) : kind_(Kind::Bool), b_(v) {}                    // NOLINT
  FormatArg(float v) : kind_(Kind::Float), f_(v) {}                  // NOLINT
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}                // NOLINT
  FormatArg(const char* v) : kind_(Kind::String), s_(v ? v : "") {}  // NOLINT
  FormatArg(const std::string& v) : kind_(Kind::String), s_(v) {}    // NOLINT
  FormatArg(std::string_view v) : kind_(Kind::String), s_(v) {}      // NOLINT
  // A character formats as itself.
  FormatArg(char c)  // NOLINT
      : kind_(Kind::Char),
        c_(static_cast<unsigned char>(c) < 0x80 ? char32_t(c) : kReplacementChar) {}
  FormatArg(char32_t c) : kind_(Kind::Char), c_(c) {}  // NOLINT

  // Appends the argument formatted with `itemFormat` (the part after ':'); false when the
  // format does not apply to the argument's kind.
  bool AppendTo(std::string& out, std::string_view itemFormat) const;

 private:
  Kind kind_;
  union {
    int64_t i_;
    uint64_t u_;
    float f_;
    double d_;
    bool b_;
    char32_t c_;
  };
  std::string_view s_;
};

// Composite formatting, invariant culture: items "{index[,alignment][:format]}", "{{" and "}}".
// Item formats: F/N[digits] (fixed, grouped), D[digits] (integers, zero-padded), G/R (default) and
// custom patterns of '0', '#' and one '.' ("00", "0.00", "#.##"). A number with no format is
// written in the shortest form that reads back the same. Strings ignore the item format; bools are
// "True"/"False". A malformed item or a missing argument is copied to the output as it stands.
std::string FormatArgs(std::string_view fmt, std::span<const FormatArg> args);

template <class... Args>
std::string Format(std::string_view fmt, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatArgs(fmt, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatArgs(fmt, list);
  }
}

}  // namespace engine::text
