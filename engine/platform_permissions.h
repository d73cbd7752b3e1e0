#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/platform_stand_in.h"
#include "engine/task.h"

namespace engine {

enum class Permission { Camera, Microphone };
enum class PermissionAnswer { Granted, Denied, DeniedAndDontAskAgain };

std::string_view PermissionName(Permission permission);
std::string_view PermissionAnswerName(PermissionAnswer answer);

// Runtime permissions stand-in. Everything is granted on the desktop; tests
// revoke, and choose what the system dialog answers.
class Permissions : public PlatformStandIn {
 public:
  Permissions() : PlatformStandIn("Permissions") {}

  bool IsGranted(Permission permission) const;
  // Sets the system's state (a revoke also clears "don't ask again").
  void SetGranted(Permission permission, bool granted);

  // The system dialog. Granted at once without a dialog when already granted,
  // and denied at once without a dialog after "don't ask again". Otherwise the
  // dialog gives the chosen answer at once, or with no chosen answer stays open
  // until AnswerDialog.
  Task<PermissionAnswer> Request(Permission permission);
  void SetDialogAnswer(std::optional<PermissionAnswer> answer) { dialogAnswer_ = answer; }
  bool IsDialogOpen() const { return !pending_.empty(); }
  // Answers every open dialog.
  void AnswerDialog(PermissionAnswer answer);

  // This app's page in the system settings. True when the visit is over at once, the app never
  // having left (the desktop's page, below); false when the app goes to the system's page.
  bool OpenAppSettings();
  // The desktop has no settings page for the app. When set, OpenAppSettings stands for it: every
  // permission denied, not denied for good, is asked for again there and then, and allowed by
  // the player who went to switch it on; one denied for good stays refused.
  bool desktopSettingsPage = false;

 private:
  struct State {
    bool granted = true;
    bool dontAskAgain = false;
  };
  struct Pending {
    Permission permission;
    TaskSource<PermissionAnswer> source;
  };
  State& At(Permission permission);
  const State* Find(Permission permission) const;
  void Apply(Permission permission, PermissionAnswer answer);

  std::array<State, 2> states_{};
  std::optional<PermissionAnswer> dialogAnswer_ = PermissionAnswer::Granted;
  std::vector<Pending> pending_;
};

}  // namespace engine
