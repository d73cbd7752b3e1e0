#pragma once

#include <string>
#include <string_view>

#include "engine/component.h"

namespace game::Others {

// Opens this app's page of the store: in the store app when it can, else the store's web page.
class StorePageHelper : public engine::Component {
 public:
  static constexpr const char* StoreAppPackage = "com.android.vending";
  static constexpr const char* StoreAppDetailsBase = "market://details?id=";
  static constexpr const char* StoreWebDetailsBase =
      "https://play.google.com/store/apps/details?id=";

  // Empty or white space: the app's own identifier.
  std::string androidPackageName;
  bool useStoreApp = true;

  // The store app's details link and the store's web page for a package identifier (characters
  // outside letters, digits, '.', '_' and '-' are percent-encoded).
  static std::string StoreAppLink(std::string_view package);
  static std::string WebUrl(std::string_view package);
  // The app's own identifier, as the operating system reports it.
  static std::string OwnPackage();

  void OpenStorePage();
  std::string GetCurrentPlatformWebUrl() const;

 private:
  std::string Package() const;
};

}  // namespace game::Others
