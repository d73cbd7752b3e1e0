/*
 * Creates and owns the platform services, and wires the few links between them: ad revenue flows
 * into analytics, and one event file serves both analytics and social events.
 */
#include "engine/platform.h"

namespace engine {

// The revenue handler keeps a raw Analytics pointer, so analytics_ must not be replaced while
// adverts_ can still raise the event.
Platform::Platform()
    : haptics_(std::make_unique<engine::Haptics>()),
      adverts_(std::make_unique<engine::Adverts>()),
      analytics_(std::make_unique<engine::Analytics>()),
      social_(std::make_unique<engine::SocialEvents>()),
      review_(std::make_unique<engine::StoreReview>()),
      share_(std::make_unique<engine::ShareSheet>()),
      clipboard_(std::make_unique<engine::Clipboard>()),
      permissions_(std::make_unique<engine::Permissions>()),
      os_(std::make_unique<engine::OsBridge>()) {
  // Impression revenue reaches analytics once it subscribed.
  adverts_->OnImpressionRevenue.Add(
      [a = analytics_.get()](const AdInfo& info) { a->RecordImpression(info); });
}

Platform::~Platform() = default;

void Platform::SetEventFile(const std::shared_ptr<EventFile>& file) {
  analytics_->SetEventFile(file);
  social_->SetEventFile(file);
}

}  // namespace engine
