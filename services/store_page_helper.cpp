/*
 * Builds the store links for a package and opens one of them through the operating system bridge.
 * The package is the configured name or, when that is blank, the app's own, and it is
 * percent-encoded before it joins a link.
 */
#include "services/store_page_helper.h"

#include <cstdio>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/text.h"

namespace game::Others {

namespace {

std::string QueryValue(std::string_view value) {
  std::string out;
  // Taking each byte as unsigned keeps the range tests and the hex output right above 0x7F: a
  // space becomes "%20" and a UTF-8 "é" becomes "%C3%A9".
  for (unsigned char c : value) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      // Room for '%', two hex digits and the terminating null.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

std::string StorePageHelper::StoreAppLink(std::string_view package) {
  return StoreAppDetailsBase + QueryValue(package);
}

std::string StorePageHelper::WebUrl(std::string_view package) {
  return StoreWebDetailsBase + QueryValue(package);
}

std::string StorePageHelper::OwnPackage() {
  return engine::App::Current().GetPlatform().OsBridge().PackageName();
}

std::string StorePageHelper::Package() const {
  if (engine::text::IsNullOrWhiteSpace(androidPackageName)) return OwnPackage();
  return engine::text::Trim(androidPackageName);
}

std::string StorePageHelper::GetCurrentPlatformWebUrl() const {
  return WebUrl(Package());
}

void StorePageHelper::OpenStorePage() {
  engine::OsBridge& os = GetApp().GetPlatform().OsBridge();
  const std::string package = Package();
  if (useStoreApp) {
    // A successful open ends here; a failure falls through to the web address, so the player still
    // gets a page.
    if (os.OpenUrl(StoreAppLink(package), StoreAppPackage)) return;
    engine::LogWarning("[StorePageHelper] Could not open the store app, using the web address: " +
                       os.LastError());
  }
  os.OpenUrl(WebUrl(package));
}

}  // namespace game::Others
