/*
 * Evaluates a smooth curve by the fraction of its length. SetPoints stores the points and Rebuild
 * samples the curve into a table of running lengths; EvaluatePosition then turns percent into a
 * distance, looks up the curve parameter in that table and evaluates the segment there. The table
 * and length_ depend on the points, so a change of points has to go through Rebuild.
 * SplineComputer applies its object's transform on top.
 */
#include "engine/spline.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine {

namespace {

constexpr int kSamplesPerSegment = 32;
// Keeps knots apart when neighbouring points coincide, as Segment divides by the gaps. It takes
// effect for distances below 1e-8, whose square root is under 1e-4.
constexpr float kMinKnotGap = 1e-4f;

float KnotGap(const glm::vec3& a, const glm::vec3& b) {
  // Centripetal: the square root of the distance.
  return std::max(std::sqrt(glm::length(b - a)), kMinKnotGap);
}

// One Catmull-Rom segment from p1 to p2 (Barry and Goldman's pyramid), at local fraction u.
glm::vec3 Segment(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                  const glm::vec3& p3, float u) {
  const float t0 = 0;
  const float t1 = t0 + KnotGap(p0, p1);
  const float t2 = t1 + KnotGap(p1, p2);
  const float t3 = t2 + KnotGap(p2, p3);
  // u = 0 lands on t1 and yields p1, u = 1 lands on t2 and yields p2, so adjoining segments meet
  // at their shared point.
  const float t = t1 + u * (t2 - t1);
  const glm::vec3 a1 = (t1 - t) / (t1 - t0) * p0 + (t - t0) / (t1 - t0) * p1;
  const glm::vec3 a2 = (t2 - t) / (t2 - t1) * p1 + (t - t1) / (t2 - t1) * p2;
  const glm::vec3 a3 = (t3 - t) / (t3 - t2) * p2 + (t - t2) / (t3 - t2) * p3;
  const glm::vec3 b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2;
  const glm::vec3 b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3;
  return (t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2;
}

}  // namespace

Spline::Spline(std::vector<glm::vec3> points, bool closed) {
  SetPoints(std::move(points), closed);
}

void Spline::SetPoints(std::vector<glm::vec3> points, bool closed) {
  points_ = std::move(points);
  // Two points or fewer cannot form a loop, so the request to close is dropped.
  closed_ = closed && points_.size() > 2;
  Rebuild();
}

int Spline::SegmentCount() const {
  const int n = static_cast<int>(points_.size());
  if (n < 2) return 0;
  // A closed curve has one more segment, from the last point back to the first: four points give 4
  // segments closed, 3 open.
  return closed_ ? n : n - 1;
}

glm::vec3 Spline::PointAtParameter(float u) const {
  const int n = static_cast<int>(points_.size());
  if (n == 0) return glm::vec3(0);
  if (n == 1) return points_[0];
  const int segments = SegmentCount();
  u = std::clamp(u, 0.0f, static_cast<float>(segments));
  // At u equal to the segment count, floor would name a segment past the end; the last one is used
  // with a local fraction of 1.
  int i = std::min(static_cast<int>(std::floor(u)), segments - 1);
  const float local = u - static_cast<float>(i);
  auto at = [&](int k) -> glm::vec3 {
    // The second modulo handles negative indices: with n = 4, k = -1 gives -1, then 3, the last
    // point.
    if (closed_) return points_[static_cast<size_t>(((k % n) + n) % n)];
    // Open ends: a mirrored neighbour keeps the end tangents along the first and last spans.
    if (k < 0) return 2.0f * points_[0] - points_[1];
    if (k >= n)
      return 2.0f * points_[static_cast<size_t>(n - 1)] - points_[static_cast<size_t>(n - 2)];
    return points_[static_cast<size_t>(k)];
  };
  return Segment(at(i - 1), at(i), at(i + 1), at(i + 2), local);
}

void Spline::Rebuild() {
  table_.clear();
  length_ = 0;
  const int segments = SegmentCount();
  if (segments == 0) return;
  // Three segments give 96 samples and 97 table entries, counting the leading 0.
  const int samples = segments * kSamplesPerSegment;
  table_.reserve(static_cast<size_t>(samples) + 1);
  table_.push_back(0);
  glm::vec3 previous = PointAtParameter(0);
  for (int k = 1; k <= samples; ++k) {
    const glm::vec3 p =
        PointAtParameter(static_cast<float>(k) / static_cast<float>(kSamplesPerSegment));
    // Adds up straight chords, so the length is a close approximation that falls slightly short on
    // bends.
    length_ += glm::length(p - previous);
    table_.push_back(length_);
    previous = p;
  }
  // Coincident points leave at most rounding noise; zero makes IsValid false and the evaluators
  // take their early exits.
  if (length_ <= 1e-6) length_ = 0;
}

double Spline::Normalise(double percent) const {
  if (!std::isfinite(percent)) return 0;
  if (closed_) {
    // Wraps both ways: 1.25 becomes 0.25, -0.25 becomes 0.75, and 1 becomes 0, the same point on a
    // loop.
    percent -= std::floor(percent);
    return percent;
  }
  return std::clamp(percent, 0.0, 1.0);
}

double Spline::ParameterAtDistance(double distance) const {
  // Finds the first entry not below distance and interpolates from the one before. If entries 10
  // and 11 hold 2.0 and 3.0, distance 2.5 gives f = 0.5 and u = 10.5 / 32, about 0.328.
  auto it = std::lower_bound(table_.begin(), table_.end(), distance);
  if (it == table_.begin()) return 0;
  if (it == table_.end()) return static_cast<double>(SegmentCount());
  const size_t k = static_cast<size_t>(it - table_.begin());
  const double a = table_[k - 1];
  const double b = table_[k];
  const double f = b > a ? (distance - a) / (b - a) : 0;
  return (static_cast<double>(k - 1) + f) / kSamplesPerSegment;
}

glm::vec3 Spline::EvaluatePosition(double percent) const {
  if (points_.empty()) return glm::vec3(0);
  if (!IsValid()) return points_[0];
  const double u = ParameterAtDistance(Normalise(percent) * length_);
  return PointAtParameter(static_cast<float>(u));
}

glm::vec3 Spline::EvaluateDirection(double percent) const {
  if (!IsValid()) return glm::vec3(0);
  const double p = Normalise(percent);
  const double step = 1e-3;
  double a = p - step;
  double b = p + step;
  // An open curve uses a one-sided difference at its ends; on a closed one EvaluatePosition wraps
  // a and b across the seam.
  if (!closed_) {
    a = std::max(a, 0.0);
    b = std::min(b, 1.0);
  }
  const glm::vec3 d = EvaluatePosition(b) - EvaluatePosition(a);
  const float len = glm::length(d);
  return len > 1e-6f ? d / len : glm::vec3(0);
}

float Spline::CalculateLength(double from, double to) const {
  if (!IsValid()) return 0;
  from = std::clamp(from, 0.0, 1.0);
  to = std::clamp(to, 0.0, 1.0);
  // A reversed range gives 0, also on a closed curve: 0.9 to 0.1 does not run through the seam.
  return static_cast<float>(std::max(to - from, 0.0) * length_);
}

glm::vec3 SplineComputer::EvaluatePosition(double percent) const {
  const glm::vec3 local = spline.EvaluatePosition(percent);
  return glm::vec3(GetTransform().WorldMatrix() * glm::vec4(local, 1));
}

float SplineComputer::CalculateLength(double from, double to) const {
  const glm::vec3 s = GetTransform().LossyScale();
  // Uniformly scaled splines only: the largest axis scale bounds the length.
  const float scale = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
  return spline.CalculateLength(from, to) * scale;
}

}  // namespace engine
