/*
 * Shows and hides one popup object, and registers itself on waking under both its own class and
 * the session layer's interface, so either lookup reaches the same instance.
 */
#include "ui/hud/host_background_warning_pop_up.h"

#include "engine/app.h"
#include "engine/scene_object.h"

namespace game {

HostBackgroundWarningPopUp* HostBackgroundWarningPopUp::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<HostBackgroundWarningPopUp>() : nullptr;
}

void HostBackgroundWarningPopUp::Awake() {
  GetApp().SetSingleton<HostBackgroundWarningPopUp>(this);
  GetApp().SetSingleton<IHostBackgroundWarning>(this);
}

void HostBackgroundWarningPopUp::ShowPopUp() {
  // Without a holder, showing and hiding do nothing.
  if (popUpHolder) popUpHolder->SetActive(true);
}

void HostBackgroundWarningPopUp::HidePopUp() {
  if (popUpHolder) popUpHolder->SetActive(false);
}

}  // namespace game
