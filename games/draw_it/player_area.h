#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "games/draw_it/draw_it_types.h"
#include "net/player_ref.h"

namespace engine {
class Animator;
class MeshRenderer;
class ParticleSystem;
class RenderMaterial;
class SceneObject;
namespace ui {
class Image;
class Slider;
class Text;
}  // namespace ui
}  // namespace engine

namespace game::DrawIt {

class GameLogic;
class PlayerController;
class WorldDrawingCanvas;

// One player's station: where the character stands, the board, the camera pose of the
// player's reveal, the avatar-colour circle and the score display (a fill slider with a glow,
// the current score and the player's total), animated through the reveal.
class PlayerArea : public engine::Component {
 public:
  static constexpr float MaxResultScore = 100;
  static constexpr const char* kIsOpen = "isOpen";

  engine::SceneObject* playerSpawnPoint = nullptr;
  WorldDrawingCanvas* worldCanvas = nullptr;
  engine::SceneObject* cameraLandPos = nullptr;
  net::PlayerRef playerRef;
  engine::ui::Slider* resultRevealSlider = nullptr;
  engine::ParticleSystem* sparkleParticle = nullptr;
  engine::Animator* beautyScoreAnim = nullptr;
  engine::ui::Text* currentScoreText = nullptr;
  engine::ui::Text* totalScoreText = nullptr;
  engine::ParticleSystem* collectParticles = nullptr;
  std::vector<std::shared_ptr<engine::RenderMaterial>> playerAvatarColorMaterials;
  engine::MeshRenderer* playerAvatarMeshRenderer = nullptr;
  engine::ParticleSystem* scanAnimParticle = nullptr;
  engine::ui::Image* sliderBgGlow = nullptr;
  // Shown while the score display is open (follows the animator's "isOpen").
  engine::SceneObject* scoreDisplayRoot = nullptr;
  // Moves over the board while the scan particle plays.
  engine::SceneObject* scanBeam = nullptr;

  void ConfigAvatarColorCircle(int avatarIndex);
  bool IsAreaPlayer(const PlayerController* controller) const;

  // Read by tests and the screens.
  int ScoreToCollect() const { return scoreToCollect_; }
  int CurrentTotalScore() const { return currentTotalScore_; }
  bool IsParticlePlaying() const { return isParticlePlaying_; }
  int EmittedCollectParticles() const { return emittedParticles_; }

  void ResetResultRevealSlider();
  void HideResultRevealSlider();
  void SyncTotalScoreFromGameData();
  int GetSyncedTotalScore() const;
  void PlayCollectAnimation();

 protected:
  void Start() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnInLevelStateChanged(DrawItInLevelState state);
  void OnCurrentResultRevealChanged(const DrawItRoundResult& result, PlayerController* player);
  void OnResultRevealReadyToAdvance(const DrawItRoundResult& result, PlayerController* player);
  void OnResultSequenceStageChanged(bool waiting, bool lastPrompt, bool resetStage);
  void FadeSliderGlow(float alpha, float duration, std::function<void()> done = {});
  void SetSliderGlowAlpha(float alpha);
  void KillScoreTweens();
  void UpdateCurrentScoreText(int value);
  void UpdateTotalScoreText(int value);
  void SetOpen(bool open);
  void Unsubscribe();

  int scoreToCollect_ = 0;
  int currentTotalScore_ = 0;
  bool isOpen_ = false;
  bool isParticlePlaying_ = false;
  float particleTimer_ = 0;
  int emittedParticles_ = 0;
  float displayScale_ = 0;
  float beamPhase_ = 0;
  GameLogic* logic_ = nullptr;
};

}  // namespace game::DrawIt
