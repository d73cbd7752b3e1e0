/*
 * Validates and stores the nickname and avatar index in the current App's preferences, and
 * announces changes through an event kept in that App's state. Reading, storing and subscribing go
 * through App::Current(), so they need a current App; IsValidNickname works on its argument alone.
 */
#include "core/app/user_data.h"

#include "engine/app.h"
#include "engine/preferences.h"
#include "engine/text.h"

namespace game {

namespace {

struct UserDataEvents {
  engine::Event<> changed;
};

engine::Preferences& Prefs() {
  return engine::App::Current().Prefs();
}

bool IsAllowedNicknameChar(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') ||
         c == U' ';
}

}  // namespace

engine::Event<>& UserData::OnUserDataChanged() {
  return engine::App::Current().State<UserDataEvents>().changed;
}

std::string UserData::Nickname() {
  return Prefs().GetString(kNicknameKey, "");
}

bool UserData::HasNickname() {
  return !Nickname().empty();
}

bool UserData::TrySetNickname(std::string_view input, std::string& error) {
  if (!IsValidNickname(input, error)) return false;
  Prefs().SetString(kNicknameKey, std::string(input));
  // The value is already set at this point, so a subscriber that calls Nickname() reads the new
  // name, although the store is saved only afterwards.
  OnUserDataChanged().Invoke();
  Prefs().Save();
  return true;
}

bool UserData::IsValidNickname(std::string_view input, std::string& error) {
  error.clear();
  if (input.empty()) {
    error = "Nickname cannot be empty.";
    return false;
  }
  // The first failed check decides the message: " A" reports the space, not the characters that
  // follow.
  if (engine::text::Trim(input) != input) {
    error = "Nickname cannot start or end with spaces.";
    return false;
  }
  // The length counts UTF-16 units, so one emoji outside the basic plane counts as 2 and passes
  // the minimum, then fails the character check.
  size_t length = engine::text::Utf16Length(input);
  if (length < 2) {
    error = "Nickname must be at least 2 characters.";
    return false;
  }
  if (length > 8) {
    error = "Nickname must be at most 8 characters.";
    return false;
  }
  for (char32_t c : engine::text::DecodeUtf8Lossy(input)) {
    if (!IsAllowedNicknameChar(c)) {
      error = engine::text::Format("Invalid character '{0}'.", engine::text::EncodeUtf8(c));
      return false;
    }
  }
  return true;
}

int UserData::PlayerAvatarIndex() {
  return Prefs().GetInt(kAvatarIndexKey, 0);
}

void UserData::PlayerAvatarIndex(int value) {
  Prefs().SetInt(kAvatarIndexKey, value < 0 ? 0 : value);
  Prefs().Save();
  OnUserDataChanged().Invoke();
}

}  // namespace game
