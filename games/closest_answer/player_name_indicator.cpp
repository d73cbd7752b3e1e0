/*
 * Builds and drives the screen labels that follow the seat characters. When the round logic
 * reports the players spawned, the manager pairs each seat with the user record at the same index,
 * makes or refreshes its label and hands the pointer to the seat. A label's own isEnabled is only
 * the wish to be seen; Update combines it with the game phase and the target to switch the tag.
 * Outcome effects start in OnPlayerDead and PlayWinLabelAnimation and are undone by ClearEffects
 * at the next question. Labels go when their seat leaves or drops out of the logic's list.
 */
#include "games/closest_answer/player_name_indicator.h"

#include <algorithm>

#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_particles.h"
#include "engine/ui/ui_tweens.h"
#include "engine/world/name_tag.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/player_controller.h"
#include "games/closest_answer/ragdoll_controller.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/menu/placeholder_widgets.h"

namespace game::ClosestAnswer {

namespace P = Placeholder;

namespace {

constexpr float kPictureSize = 150;
constexpr glm::vec4 kGold{1, 0.78f, 0.2f, 1};

}  // namespace

// The label component sits on the name tag's own object, so destroying that one object in Remove
// takes both. The decorations hang under the tag's on-screen root rather than beside it. The
// caller must still give it a target and a name before anything shows.
PlayerNameIndicator& PlayerNameIndicator::Create(engine::ui::RectTransform& canvasRoot) {
  engine::NameTag& tag = engine::NameTag::Create(canvasRoot, "");
  auto& label = tag.GetObject().AddComponent<PlayerNameIndicator>();
  label.tag = &tag;
  // The tag stays off until Update finds the label enabled, the game phase running and a target
  // set.
  tag.isEnabled = false;
  engine::SceneObject& on = *tag.onScreenRoot;

  // The picture above the name plate, with the loser particles over it.
  engine::ui::RectTransform& pictureRoot =
      P::Node(on, "PictureRoot", {0.5f, 0.5f}, {kPictureSize, kPictureSize}, {0, 72});
  label.pictureRoot = &pictureRoot;
  label.playerPicture = &CreatePlayerPicture(pictureRoot.GetObject(), "Picture", kPictureSize);
  engine::ui::RectTransform& burst =
      P::Node(pictureRoot.GetObject(), "LoserParticles", {0.5f, 0.5f}, {10, 10});
  label.particleCanvasGroup = &burst.GetObject().AddComponent<engine::ui::CanvasGroup>();
  label.particleCanvasGroup->blocksRaycasts = false;
  label.particleImages = &burst.GetObject().AddComponent<engine::ui::UiParticles>();
  label.particleImages->color = {0.45f, 0.45f, 0.5f, 1};
  label.particleImages->gravity = -600;

  // The winner banner over the picture; it unrolls from nothing.
  engine::ui::RectTransform& banner = P::Node(on, "WinnerBanner", {0.5f, 0.5f}, {0, 58}, {0, 172});
  P::Panel(banner, kGold, 18).raycastTarget = false;
  label.winnerLabelRect = &banner;
  engine::ui::RectTransform& bannerText = P::FullNode(banner.GetObject(), "Text");
  label.winnerLabelText = &P::Label(bannerText, "Winner!", 38, P::kInk);
  label.winnerLabelText->bold = true;
  label.winnerLabelText->raycastTarget = false;
  // Starts at scale zero because PlayWinLabelAnimation grows the text to 1 from whatever scale it
  // has.
  bannerText.GetTransform().localScale = glm::vec3(0);
  engine::ui::RectTransform& sparks = P::Node(on, "WinParticles", {0.5f, 0.5f}, {10, 10}, {0, 172});
  label.winParticleImage = &sparks.GetObject().AddComponent<engine::ui::UiParticles>();
  label.winParticleImage->color = kGold;
  label.winParticleImage->count = 16;
  label.winParticleImage->spreadDegrees = 160;
  return label;
}

// A logic already set by the manager is kept; the singleton is only the fallback. Without either,
// the label still works but never hears of the next question.
void PlayerNameIndicator::Start() {
  if (!gameLogic) gameLogic = GameLogic::I();
  if (gameLogic)
    handle_ = gameLogic->OnInLevelStateChanged.Add(
        [this](InLevelState state) { OnInLevelStateChanged(state); });
}

// A zero handle means no subscription, so disabling twice removes nothing the second time.
void PlayerNameIndicator::OnDisable() {
  if (gameLogic && handle_) gameLogic->OnInLevelStateChanged.Remove(handle_);
  handle_ = 0;
}

void PlayerNameIndicator::SetTarget(engine::Transform* target, const glm::vec3& worldOffset,
                                    float edgePadding, engine::Camera* camera) {
  if (!tag) return;
  tag->target = target;
  tag->worldOffset = worldOffset;
  tag->edgePaddingPercent = edgePadding;
  tag->camera = camera;
}

void PlayerNameIndicator::SetName(const std::string& playerName, bool isLocalUser,
                                  const InGameUserDataContainer& data) {
  if (tag) {
    tag->SetName(playerName);
    if (isLocalUser)
      if (auto* visuals = GlobalVisualSettings::I()) tag->SetColor(visuals->playerTextColor);
    // Rich text is off so that markup typed into a player's name shows as plain characters.
    if (tag->onScreenText) tag->onScreenText->richText = false;
    if (tag->offScreenText) tag->offScreenText->richText = false;
  }
  // Together with DisableIndicator this is the only switch of the wish to be shown, so naming a
  // label again also brings it back.
  isEnabled = true;
  if (playerPicture)
    playerPicture->ConfigCard(data.avatarIndex, data.isAi, true, data.playerRef.PlayerId());
}

bool PlayerNameIndicator::IsOnScreen() const {
  return tag && tag->WasOnScreen();
}

void PlayerNameIndicator::OnPlayerDead() {
  if (particleCanvasGroup) {
    // A fade left over from ClearEffects would keep lowering the alpha and stop the particles when
    // it ends, so it is killed before the new burst.
    GetApp().Tweens().KillTarget(&particleCanvasGroup->GetObject());
    particleCanvasGroup->alpha = 1;
  }
  if (particleImages) particleImages->Play();
  isLoser = true;
}

// The banner unrolls first and the text follows: the width takes 0.5 s to reach kBannerWidth, the
// text waits those 0.5 s and then grows for 0.35 s, so all is in place after 0.85 s. Older tweens
// on both objects are killed first so that two do not drive the same value.
void PlayerNameIndicator::PlayWinLabelAnimation() {
  if (winnerLabelRect) {
    engine::SceneObject& banner = winnerLabelRect->GetObject();
    GetApp().Tweens().KillTarget(&banner);
    winnerLabelRect->sizeDelta.x = 0;
    engine::ui::TweenSizeDelta(*winnerLabelRect, {kBannerWidth, winnerLabelRect->sizeDelta.y}, 0.5f)
        .SetEase(engine::Ease::InQuad);
  }
  if (winnerLabelText)
    if (auto* text = engine::ui::RectOf(winnerLabelText->GetObject())) {
      GetApp().Tweens().KillTarget(&text->GetObject());
      engine::ui::TweenScale(*text, 1, 0.35f).SetDelay(0.5f).SetEase(engine::Ease::InQuad);
    }
  if (winParticleImage) winParticleImage->Play();
}

void PlayerNameIndicator::ClearEffects() {
  if (particleCanvasGroup) {
    engine::ui::UiParticles* particles = particleImages;
    // The particles stop only once the fade has ended; stopping them at once would make them
    // vanish instead of fading out.
    engine::ui::TweenAlpha(*particleCanvasGroup, 0, 0.5f).OnComplete([particles] {
      if (particles) particles->Stop();
    });
  }
  if (winnerLabelRect)
    engine::ui::TweenSizeDelta(*winnerLabelRect, {0, winnerLabelRect->sizeDelta.y}, 0.35f)
        .SetEase(engine::Ease::OutBack);
  if (winnerLabelText)
    if (auto* text = engine::ui::RectOf(winnerLabelText->GetObject()))
      engine::ui::TweenScale(*text, 0, 0.35f).SetEase(engine::Ease::OutBack);
  // Cleared at once, so Update grows the picture back while the other effects are still fading.
  isLoser = false;
}

// Clears the wish as well as hiding the tag, since Update would otherwise switch the tag on again
// in the next frame.
void PlayerNameIndicator::DisableIndicator() {
  isEnabled = false;
  if (tag) tag->Hide();
}

void PlayerNameIndicator::RecalculatePadding() {
  // The name tag recomputes its padding whenever the screen size it caches changes.
  if (tag) tag->Show();
}

void PlayerNameIndicator::Update() {
  auto* phases = GameManager::I();
  const bool inGame = phases && phases->currentGamePhase == GamePhase::Game;
  if (tag) tag->isEnabled = isEnabled && inGame && tag->target;
  if (!tag || !tag->isEnabled) return;
  const float goal = isLoser ? loserSize : defaultSize;
  // Closes a fifth of the remaining gap per update, and stands still while the tag is off. From 0
  // towards 0.25 the size runs 0.05, 0.09, 0.122 and so on.
  currentSize += (goal - currentSize) * 0.2f;
  // With the default sizes the picture settles at 0.5 * 1.25 = 0.625 of its full size, and at 0.5
  // * 1.15 = 0.575 for a loser.
  if (pictureRoot) pictureRoot->GetTransform().localScale = minSize * (1 + currentSize);
}

void PlayerNameIndicator::OnInLevelStateChanged(InLevelState state) {
  if (state == InLevelState::NextQuestion) ClearEffects();
}

// --- Manager

void PlayerNameIndicatorManager::OnEnable() {
  if (!uiCamera) uiCamera = engine::Camera::Main(GetApp());
  if (!logic) logic = GameLogic::I();
  // The two handles are set and cleared together, so the first one alone tells whether the manager
  // is subscribed.
  if (!logic || handles_[0]) return;
  handles_[0] = logic->OnConfigDoneAndPlayersSpawned.Add([this] { OnPlayersSpawned(); });
  handles_[1] = logic->OnPlayerLeft.Add([this](int seat) { OnPlayerLeft(seat); });
}

void PlayerNameIndicatorManager::OnDisable() {
  if (logic && handles_[0]) {
    logic->OnConfigDoneAndPlayersSpawned.Remove(handles_[0]);
    logic->OnPlayerLeft.Remove(handles_[1]);
  }
  handles_[0] = handles_[1] = 0;
}

void PlayerNameIndicatorManager::OnPlayersSpawned() {
  if (!uiCamera) uiCamera = engine::Camera::Main(GetApp());
  if (!logic) return;
  // The two lists are read in step, so the shorter one sets the limit; a null on either side skips
  // that seat.
  const size_t n = std::min(logic->spawnedPlayers.size(), logic->allPlayerInGameData.size());
  for (size_t i = 0; i < n; ++i) {
    PlayerController* seat = logic->spawnedPlayers[i];
    const InGameUserDataContainer* record = logic->allPlayerInGameData[i];
    if (!seat || !record) continue;
    // The label follows the ragdoll's follow target where the seat has a ragdoll, and the seat's
    // own transform otherwise.
    engine::Transform* target =
        seat->GetObject().GetComponentInChildren<RagdollController>(true)
            ? &seat->GetObject().GetComponentInChildren<RagdollController>(true)->FollowTarget()
            : &seat->GetTransform();
    seat->nameIndicator =
        AddOrUpdate(*seat, target, record->nickName, seat == logic->localPlayerController, *record);
  }
}

// Compares the index stored on the label and never reads the seat pointer, so it also works once
// the seat object is gone. Returns null when no label has that index.
PlayerNameIndicator* PlayerNameIndicatorManager::LabelOfSeat(int seatIndex) const {
  for (PlayerNameIndicator* label : labels)
    if (label->seatIndex == seatIndex) return label;
  return nullptr;
}

// Labels are matched by seat pointer, so a repeated spawn event refreshes the existing label
// instead of stacking a second one. Returns null when there is no target or no canvas to build
// under.
PlayerNameIndicator* PlayerNameIndicatorManager::AddOrUpdate(PlayerController& seat,
                                                             engine::Transform* target,
                                                             const std::string& playerName,
                                                             bool isUser,
                                                             const InGameUserDataContainer& data) {
  if (!target || !canvasRoot) return nullptr;
  PlayerNameIndicator* label = nullptr;
  for (PlayerNameIndicator* l : labels)
    if (l->seat == &seat) label = l;
  if (!label) {
    label = &PlayerNameIndicator::Create(*canvasRoot);
    label->gameLogic = logic;
    labels.push_back(label);
  }
  label->seat = &seat;
  label->seatIndex = seat.PlayerInGameIndex;
  glm::vec3 out(target->Position());
  // Direction from the world's origin to the target, worked out once per call. A target at (3, 0,
  // 4) gives (0.6, 0, 0.8), and a centerOffsetMag of 2 would then push the label out by (1.2, 0,
  // 1.6). A target at the origin has no direction, and normalizing it would divide by zero.
  out = glm::length(out) > 0.00001f ? glm::normalize(out) : glm::vec3(0);
  label->SetTarget(target, defaultWorldOffset + out * centerOffsetMag, defaultEdgePadding,
                   uiCamera);
  label->SetName(playerName, isUser, data);
  return label;
}

// Takes the label out of the list before destroying it, so later lookups cannot find it. With the
// target cleared, Update would keep the tag off if it ran once more.
void PlayerNameIndicatorManager::Remove(PlayerNameIndicator* label) {
  std::erase(labels, label);
  if (label->tag) label->tag->target = nullptr;
  label->seat = nullptr;
  GetApp().Destroy(label->GetObject());
}

void PlayerNameIndicatorManager::OnPlayerLeft(int playerIndex) {
  // A label not yet tied to a seat has index -1, so a negative index must not reach the lookup.
  if (playerIndex < 0) return;
  if (PlayerNameIndicator* label = LabelOfSeat(playerIndex)) Remove(label);
}

void PlayerNameIndicatorManager::ClearAll() {
  // Walks a copy, because Remove erases from labels and would upset a loop over the list itself.
  for (PlayerNameIndicator* label : std::vector(labels)) Remove(label);
}

void PlayerNameIndicatorManager::LateUpdate() {
  if (labels.empty() || !logic) return;
  // A label whose seat is gone goes too.
  std::vector<PlayerNameIndicator*> gone;
  // Only the pointer values are compared, so a seat that no longer exists is not touched. Removal
  // waits until the loop is done because it changes labels.
  for (PlayerNameIndicator* label : labels)
    if (std::find(logic->spawnedPlayers.begin(), logic->spawnedPlayers.end(), label->seat) ==
        logic->spawnedPlayers.end())
      gone.push_back(label);
  for (PlayerNameIndicator* label : gone) Remove(label);
}

}  // namespace game::ClosestAnswer
