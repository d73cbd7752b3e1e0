#pragma once

#include <string>
#include <string_view>

#include "engine/event.h"

namespace game {

// The player's stored nickname and avatar index, with the nickname rules.
// Every read goes to the current App's preference store.
class UserData {
 public:
  static constexpr const char* kNicknameKey = "Nickname";
  static constexpr const char* kAvatarIndexKey = "AvatarIndex";

  // Raised after the nickname or the avatar index is stored.
  static engine::Event<>& OnUserDataChanged();

  static std::string Nickname();
  static bool HasNickname();
  // Stores a valid name, raises OnUserDataChanged and saves the store;
  // otherwise returns false with the error text and stores nothing.
  static bool TrySetNickname(std::string_view input, std::string& error);
  // `error` is left empty when the name is valid.
  static bool IsValidNickname(std::string_view input, std::string& error);

  static int PlayerAvatarIndex();
  // Stores the value (a negative one as 0), saves the store, raises OnUserDataChanged.
  static void PlayerAvatarIndex(int value);

  UserData() = delete;
};

}  // namespace game
