#pragma once

#include <memory>

#include "engine/platform_adverts.h"
#include "engine/platform_analytics.h"
#include "engine/platform_haptics.h"
#include "engine/platform_os.h"
#include "engine/platform_permissions.h"

namespace engine {

class EventFile;

// Stand-ins for the phone SDKs (haptics, adverts, analytics, social events,
// store review, share sheet, clipboard, permissions, OS bridge). Each logs
// and records what it was asked.
class Platform {
 public:
  Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  ~Platform();

  engine::Haptics& Haptics() { return *haptics_; }
  engine::Adverts& Adverts() { return *adverts_; }
  engine::Analytics& Analytics() { return *analytics_; }
  engine::SocialEvents& SocialEvents() { return *social_; }
  engine::StoreReview& StoreReview() { return *review_; }
  engine::ShareSheet& ShareSheet() { return *share_; }
  engine::Clipboard& Clipboard() { return *clipboard_; }
  engine::Permissions& Permissions() { return *permissions_; }
  engine::OsBridge& OsBridge() { return *os_; }

  // The analytics and social stand-ins write their events to this file from now on.
  void SetEventFile(const std::shared_ptr<EventFile>& file);

 private:
  std::unique_ptr<engine::Haptics> haptics_;
  std::unique_ptr<engine::Adverts> adverts_;
  std::unique_ptr<engine::Analytics> analytics_;
  std::unique_ptr<engine::SocialEvents> social_;
  std::unique_ptr<engine::StoreReview> review_;
  std::unique_ptr<engine::ShareSheet> share_;
  std::unique_ptr<engine::Clipboard> clipboard_;
  std::unique_ptr<engine::Permissions> permissions_;
  std::unique_ptr<engine::OsBridge> os_;
};

}  // namespace engine
