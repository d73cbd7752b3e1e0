#pragma once

namespace engine {

// Stand-ins for the phone SDKs (haptics, adverts, analytics, social events,
// store review, share sheet, permissions). Each records what it was asked.
class Platform {
 public:
  Platform();
  ~Platform();
};

}  // namespace engine
