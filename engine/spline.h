#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

// A smooth curve through its control points (centripetal Catmull-Rom), open or closed, read by
// the fraction of its length: percent 0 is the first point, 1 the last (the first again when
// closed), and equal steps of percent cover equal distances.
class Spline {
 public:
  Spline() = default;
  explicit Spline(std::vector<glm::vec3> points, bool closed = false);

  void SetPoints(std::vector<glm::vec3> points, bool closed = false);
  const std::vector<glm::vec3>& Points() const { return points_; }
  bool Closed() const { return closed_; }
  // At least two distinct points.
  bool IsValid() const { return length_ > 0; }

  // Percent outside 0..1 is clamped (wrapped when closed).
  glm::vec3 EvaluatePosition(double percent) const;
  // Unit direction of travel at percent (zero for an invalid spline).
  glm::vec3 EvaluateDirection(double percent) const;
  // Distance along the curve between two fractions (from <= to).
  float CalculateLength(double from = 0, double to = 1) const;

  // The curve at parameter u: segment floor(u), local fraction u - floor(u).
  glm::vec3 PointAtParameter(float u) const;
  int SegmentCount() const;

 private:
  void Rebuild();
  double ParameterAtDistance(double distance) const;
  double Normalise(double percent) const;

  std::vector<glm::vec3> points_;
  bool closed_ = false;
  // Arc length at evenly spaced parameters: table_[i] at u = i / kSamplesPerSegment.
  std::vector<double> table_;
  double length_ = 0;
};

// A spline in its object's local space, evaluated in world space.
class SplineComputer : public Component {
 public:
  Spline spline;

  glm::vec3 EvaluatePosition(double percent) const;
  float CalculateLength(double from = 0, double to = 1) const;
};

}  // namespace engine
