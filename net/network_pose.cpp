/*
 * Turns a pose into integers for the wire and back. Pack quantises the position and drops the
 * rotation's largest component; Rotation rebuilds that one from unit length.
 */
#include "net/network_pose.h"

#include <algorithm>
#include <cmath>

namespace net {

namespace {

constexpr float kSmallest = 0.70710678f;  // the largest a non-largest component can be
constexpr int kBits = 10;
constexpr int kMask = (1 << kBits) - 1;
// Components map to -511..511 so that 0 is exact.
constexpr int kHalf = (1 << (kBits - 1)) - 1;

int32_t Quantize(float v) {
  if (!std::isfinite(v)) v = 0;
  // The clamp keeps the result inside int32: 1.0e6 * 1024 is about 1.02e9.
  v = std::clamp(v, -NetworkPose::kMaxCoordinate, NetworkPose::kMaxCoordinate);
  return static_cast<int32_t>(std::lround(v / NetworkPose::kPositionStep));
}

}  // namespace

NetworkPose NetworkPose::Pack(const glm::vec3& position, const glm::quat& rotation) {
  NetworkPose p;
  p.x = Quantize(position.x);
  p.y = Quantize(position.y);
  p.z = Quantize(position.z);
  glm::quat q = rotation;
  float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Written as a negation so that a NaN length also ends in the identity.
  if (!(len > 1e-12f) || !std::isfinite(len))
    q = glm::quat(1, 0, 0, 0);
  else
    q = glm::quat(q.w / len, q.x / len, q.y / len, q.z / len);
  const float c[4] = {q.x, q.y, q.z, q.w};
  int largest = 0;
  for (int i = 1; i < 4; ++i)
    if (std::abs(c[i]) > std::abs(c[largest])) largest = i;
  // q and -q are the same rotation, so the signs are flipped to make the dropped component
  // positive, as Rotation takes it to be.
  const float sign = c[largest] < 0 ? -1.0f : 1.0f;
  uint32_t bits = static_cast<uint32_t>(largest);
  for (int i = 0, k = 0; i < 4; ++i) {
    if (i == largest) continue;
    float v = std::clamp(c[i] * sign / kSmallest, -1.0f, 1.0f);
    // Shifts -511..511 to 0..1022: 0 is stored as 511.
    auto qv = static_cast<uint32_t>(std::lround(v * kHalf) + kHalf);
    bits |= qv << (2 + kBits * k++);
  }
  p.rotation = bits;
  return p;
}

glm::vec3 NetworkPose::Position() const {
  return glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) *
         kPositionStep;
}

glm::quat NetworkPose::Rotation() const {
  const int largest = static_cast<int>(rotation & 3u);
  float c[4];
  float sum = 0;
  for (int i = 0, k = 0; i < 4; ++i) {
    if (i == largest) continue;
    auto qv = static_cast<int>((rotation >> (2 + kBits * k++)) & static_cast<uint32_t>(kMask));
    // Ten bits can hold 1023, which Pack does not produce; min makes it 1022, exactly +kSmallest.
    c[i] = static_cast<float>(std::min(qv, 2 * kHalf) - kHalf) / kHalf * kSmallest;
    sum += c[i] * c[i];
  }
  c[largest] = std::sqrt(std::max(0.0f, 1 - sum));
  glm::quat q(c[3], c[0], c[1], c[2]);
  return glm::normalize(q);
}

}  // namespace net
