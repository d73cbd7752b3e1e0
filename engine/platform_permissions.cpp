/*
 * Keeps a granted and a don't-ask-again flag for each permission and plays the system dialog on
 * top of them. Request answers from the flags if they settle it, then from the preset dialog
 * answer, and otherwise queues a task source for AnswerDialog to complete. Both dialog routes call
 * Apply before handing out the answer, so a caller that learns it finds the flags already up to
 * date.
 */
#include "engine/platform_permissions.h"

#include <string>

#include "engine/log.h"

namespace engine {

namespace {
// Enum values serve as indexes into states_, which has two entries, so a new permission needs a
// larger array and a place in OpenAppSettings' list.
size_t Slot(Permission p) {
  return static_cast<size_t>(p);
}
}  // namespace

std::string_view PermissionName(Permission permission) {
  switch (permission) {
    case Permission::Camera:
      return "Camera";
    case Permission::Microphone:
      return "Microphone";
  }
  return "Unknown";
}

std::string_view PermissionAnswerName(PermissionAnswer answer) {
  switch (answer) {
    case PermissionAnswer::Granted:
      return "Granted";
    case PermissionAnswer::Denied:
      return "Denied";
    case PermissionAnswer::DeniedAndDontAskAgain:
      return "DeniedAndDontAskAgain";
  }
  return "Unknown";
}

// Null for a value outside the array, which IsGranted reports as not granted.
const Permissions::State* Permissions::Find(Permission permission) const {
  size_t i = Slot(permission);
  return i < states_.size() ? &states_[i] : nullptr;
}

Permissions::State& Permissions::At(Permission permission) {
  size_t i = Slot(permission);
  return states_[i < states_.size() ? i : Slot(Permission::Microphone)];
}

bool Permissions::IsGranted(Permission permission) const {
  const State* s = Find(permission);
  return s && s->granted;
}

void Permissions::SetGranted(Permission permission, bool granted) {
  State& s = At(permission);
  s.granted = granted;
  // Lets the next Request after a revoke reach the dialog instead of being refused without one.
  s.dontAskAgain = false;
  Record("SetGranted " + std::string(PermissionName(permission)) + (granted ? " true" : " false"));
}

void Permissions::Apply(Permission permission, PermissionAnswer answer) {
  State& s = At(permission);
  // Each answer rewrites both flags. Denied leaves both false, so a later Request asks again,
  // while DeniedAndDontAskAgain makes later ones fail without a dialog.
  s.granted = answer == PermissionAnswer::Granted;
  s.dontAskAgain = answer == PermissionAnswer::DeniedAndDontAskAgain;
}

Task<PermissionAnswer> Permissions::Request(Permission permission) {
  const std::string name(PermissionName(permission));
  const State& s = At(permission);
  if (s.granted) {
    Record("Request " + name + " already granted");
    return Task<PermissionAnswer>::FromResult(PermissionAnswer::Granted);
  }
  if (s.dontAskAgain) {
    Record("Request " + name + " refused without dialog");
    return Task<PermissionAnswer>::FromResult(PermissionAnswer::DeniedAndDontAskAgain);
  }
  // The preset starts as Granted, so a request stays pending only after SetDialogAnswer was given
  // no answer.
  if (dialogAnswer_) {
    Record("Request " + name + " dialog " + std::string(PermissionAnswerName(*dialogAnswer_)));
    Apply(permission, *dialogAnswer_);
    return Task<PermissionAnswer>::FromResult(*dialogAnswer_);
  }
  Record("Request " + name + " dialog open");
  // Every waiting request gets its own source, even for a permission already queued.
  pending_.push_back({permission, {}});
  return pending_.back().source.GetTask();
}

void Permissions::AnswerDialog(PermissionAnswer answer) {
  // The list is emptied before any result is set, so a Request made by code reacting to a result
  // joins a fresh list and waits for the next answer, without disturbing this loop. The clear is
  // needed because a moved-from vector is not guaranteed to be empty.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& p : pending) {
    Record("Dialog " + std::string(PermissionName(p.permission)) + " " +
           std::string(PermissionAnswerName(answer)));
    Apply(p.permission, answer);
    p.source.SetResult(answer);
  }
}

bool Permissions::OpenAppSettings() {
  Record("OpenAppSettings");
  if (!desktopSettingsPage) return false;
  for (Permission p : {Permission::Camera, Permission::Microphone}) {
    const State& s = At(p);
    if (s.granted) continue;
    const std::string name(PermissionName(p));
    if (s.dontAskAgain) {
      Record("Settings " + name + " denied for good");
      continue;
    }
    Record("Settings " + name + " asked again: Granted");
    Apply(p, PermissionAnswer::Granted);
  }
  return true;
}

}  // namespace engine
