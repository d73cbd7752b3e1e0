/*
 * Runs bursts on a pool of image nodes: Play builds the pool when its size differs from `count`
 * and restarts every particle, Update moves the living ones until they age out, and Stop hides
 * them. images_ and particles_ run parallel by index, and alive_ counts those still flying, which
 * lets Update return early when idle.
 */
#include "engine/ui/ui_particles.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

void UiParticles::Build() {
  // A changed `count` takes effect at the next Play, which destroys the old nodes and makes new
  // ones.
  if (static_cast<int>(images_.size()) == count) return;
  for (Image* image : images_) GetApp().Destroy(image->GetObject());
  images_.clear();
  for (int i = 0; i < count; ++i) {
    RectTransform& node = AddNode(GetObject(), "Particle");
    node.sizeDelta = glm::vec2(size);
    auto& image = node.GetObject().AddComponent<Image>();
    image.cornerRadius = size * 0.5f;
    image.raycastTarget = false;
    node.GetObject().SetActive(false);
    images_.push_back(&image);
  }
  particles_.assign(images_.size(), Particle{});
}

void UiParticles::Play() {
  Build();
  Random& random = GetApp().GetRandom();
  for (size_t i = 0; i < particles_.size(); ++i) {
    const float half = spreadDegrees * 0.5f;
    // 90 degrees is straight up, so a spread of 60 gives angles from 60 to 120.
    const float angle = glm::radians(90 + random.Range(-half, half));
    const float speed = random.Range(speedMin, speedMax);
    particles_[i] = {glm::vec2(0), speed * glm::vec2(std::cos(angle), std::sin(angle)), 0, true};
    images_[i]->color = color;
    images_[i]->GetObject().SetActive(true);
    RectTransform* node = RectOf(images_[i]->GetObject());
    node->SetAnchoredPosition(glm::vec2(0));
    node->sizeDelta = glm::vec2(size);
  }
  alive_ = static_cast<int>(particles_.size());
}

void UiParticles::Stop() {
  for (size_t i = 0; i < particles_.size(); ++i) {
    particles_[i].alive = false;
    images_[i]->GetObject().SetActive(false);
  }
  alive_ = 0;
}

void UiParticles::Update() {
  if (alive_ == 0) return;
  const float dt = GetApp().GetTime().unscaledDeltaTime;
  alive_ = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    if (!p.alive) continue;
    p.age += dt;
    if (p.age >= lifetime) {
      p.alive = false;
      images_[i]->GetObject().SetActive(false);
      continue;
    }
    p.velocity.y += gravity * dt;
    p.position += p.velocity * dt;
    // Falls from 1 to 0: at age 0.4 of 0.8 it is 0.5, so size 18 becomes 18 * 0.7 = 12.6 and alpha
    // halves.
    const float life = 1 - p.age / std::max(lifetime, 0.001f);
    RectTransform* node = RectOf(images_[i]->GetObject());
    node->SetAnchoredPosition(p.position);
    node->sizeDelta = glm::vec2(size * (0.4f + 0.6f * life));
    images_[i]->color = glm::vec4(glm::vec3(color), color.a * life);
    ++alive_;
  }
}

}  // namespace engine::ui
