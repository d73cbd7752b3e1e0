/*
 * Paints a mesh by testing points of its surface at rest against a brush volume, instead of
 * drawing in UV space. The constructor gives each covered texel its surface point, and BuildGrid
 * sorts those texels into cells. PaintSphere and PaintLine snap their input and hand a bounding
 * box and an exact test to Stamp, which visits just the cells in that box and writes the texture's
 * bytes. Raycast works on posed vertices but also reports the rest point, which is the space the
 * brushes expect.
 */
#include "engine/world/paint_surface.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

constexpr int kMaxCellsPerAxis = 48;
// Marks a texel that no triangle covers.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Twice the signed area of the triangle a, b, p; the sign tells on which side of the line a to b
// the point lies.
float Edge(const glm::vec2& a, const glm::vec2& b, const glm::vec2& p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

PaintColor ToPaintColor(const glm::vec4& color) {
  auto channel = [](float c) {
    if (!(c > 0)) return uint8_t{0};
    if (c >= 1) return uint8_t{255};
    return static_cast<uint8_t>(std::lround(c * 255.0f));
  };
  return {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
}

// The step is a power of two, so scaling by it adds no rounding error of its own: 0.1 becomes
// 102.4 steps, then 102, which is 0.099609375. Infinite and NaN coordinates become 0.
glm::vec3 PaintSurface::Snap(const glm::vec3& p) {
  auto s = [](float v) {
    if (!std::isfinite(v)) return 0.0f;
    return std::nearbyint(v / kGrid) * kGrid;
  };
  return {s(p.x), s(p.y), s(p.z)};
}

PaintSurface::PaintSurface(const Mesh& mesh, int width, int height, const Image* base)
    : width_(std::clamp(width, 1, 2048)), height_(std::clamp(height, 1, 2048)) {
  restPositions_ = mesh.positions;
  uvs_ = mesh.uvs;
  // Vertices without a UV get (0, 0). A triangle made only of these has no area in the layout and
  // so covers no texel.
  uvs_.resize(restPositions_.size(), glm::vec2(0));
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    // Dropping triangles with bad indices here lets the later loops index without checks. Triangle
    // numbers, as in a ray hit, therefore count the kept triangles only.
    if (a >= restPositions_.size() || b >= restPositions_.size() || c >= restPositions_.size())
      continue;
    indices_.insert(indices_.end(), {a, b, c});
  }

  // The base picture, nearest texel, scaled to this size.
  const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  base_.assign(pixels * 4, 255);
  if (base && !base->Empty())
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        // Integer scaling stays in range: with a 64 wide base on a 256 wide surface, x = 255 reads
        // column 63.
        const uint8_t* src = base->Pixel(x * base->width / width_, y * base->height / height_);
        std::copy(src, src + 4, &base_[(static_cast<size_t>(y) * width_ + x) * 4]);
      }
  texture_ = std::make_shared<Texture>(width_, height_, TextureFormat::RGBA8);
  texture_->name = mesh.name + " paint";
  // The texture gets a copy; base_ itself stays unpainted for Clear.
  texture_->Data() = base_;

  // Each texel centre inside a triangle of the UV layout takes that triangle's point at rest;
  // the first triangle wins where the layout overlaps.
  std::vector<uint32_t> owner(pixels, kNone);
  std::vector<glm::vec3> point(pixels, glm::vec3(0));
  const glm::vec2 size(static_cast<float>(width_), static_cast<float>(height_));
  for (size_t t = 0; t < indices_.size(); t += 3) {
    const glm::vec2 ua = uvs_[indices_[t]] * size, ub = uvs_[indices_[t + 1]] * size,
                    uc = uvs_[indices_[t + 2]] * size;
    const float area = Edge(ua, ub, uc);
    if (std::abs(area) < 1e-12f) continue;
    // The triangle's box is cut to the picture, so parts of the layout outside 0..1 are dropped,
    // not wrapped.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({ua.x, ub.x, uc.x}))));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max({ua.x, ub.x, uc.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ua.y, ub.y, uc.y}))));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max({ua.y, ub.y, uc.y}))));
    for (int yv = y0; yv <= y1; ++yv)
      for (int x = x0; x <= x1; ++x) {
        const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(yv) + 0.5f);
        // Dividing by the signed area makes the weights positive inside for either winding. They
        // add up to 1 and blend the corners' rest positions below.
        const float w0 = Edge(ub, uc, p) / area, w1 = Edge(uc, ua, p) / area,
                    w2 = Edge(ua, ub, p) / area;
        // The small slack keeps texel centres that lie on an edge from being lost to rounding.
        if (w0 < -1e-4f || w1 < -1e-4f || w2 < -1e-4f) continue;
        // UV rows count upwards while picture rows run from the top: at height 256, yv = 0 goes to
        // row 255.
        const size_t pixel = static_cast<size_t>(height_ - 1 - yv) * width_ + x;
        if (owner[pixel] != kNone) continue;
        owner[pixel] = static_cast<uint32_t>(t / 3);
        point[pixel] = restPositions_[indices_[t]] * w0 + restPositions_[indices_[t + 1]] * w1 +
                       restPositions_[indices_[t + 2]] * w2;
      }
  }
  // Two texels of padding round every island, so filtering never reaches unpainted texels.
  for (int pass = 0; pass < 2; ++pass) {
    // Reading from a copy makes each pass grow by exactly one texel; reading the live array would
    // let a new texel spread on along the scan in the same pass.
    std::vector<uint32_t> before = owner;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const size_t pixel = static_cast<size_t>(y) * width_ + x;
        if (before[pixel] != kNone) continue;
        const int nx[4] = {x - 1, x + 1, x, x};
        const int ny[4] = {y, y, y + 1, y - 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= width_ || ny[k] >= height_) continue;
          const size_t from = static_cast<size_t>(ny[k]) * width_ + nx[k];
          if (before[from] == kNone) continue;
          owner[pixel] = before[from];
          // A padding texel takes its neighbour's surface point, so each brush paints or misses
          // both together.
          point[pixel] = point[from];
          break;
        }
      }
  }
  for (size_t pixel = 0; pixel < pixels; ++pixel)
    if (owner[pixel] != kNone) texels_.push_back({point[pixel], static_cast<uint32_t>(pixel)});
  if (texels_.empty()) LogWarning("PaintSurface " + mesh.name + ": the mesh has no UV layout");
  BuildGrid();
}

// Sorts the texels by cell with a counting sort: count, running sum, then fill. It must run after
// texels_ is complete, because the cells hold indices into it.
void PaintSurface::BuildGrid() {
  glm::vec3 lo(0), hi(0);
  if (!texels_.empty()) lo = hi = texels_.front().point;
  for (const Texel& t : texels_) {
    lo = glm::min(lo, t.point);
    hi = glm::max(hi, t.point);
  }
  const glm::vec3 extent = hi - lo;
  // The longest side sets the cell size, with a floor of 0.01: a mesh 4.8 long gets cells of 0.1,
  // one 0.3 long gets 0.01.
  cell_ = std::max(std::max({extent.x, extent.y, extent.z}) / kMaxCellsPerAxis, 0.01f);
  gridMin_ = lo;
  // The extra cell holds points on the upper bound and gives a flat axis its one cell.
  cells_ = glm::ivec3(glm::floor(extent / cell_)) + 1;
  const size_t count = static_cast<size_t>(cells_.x) * cells_.y * cells_.z;
  // x runs fastest, then y, then z. Stamp computes the same index and must change together with
  // this.
  auto cellOf = [&](const glm::vec3& p) {
    glm::ivec3 c =
        glm::clamp(glm::ivec3(glm::floor((p - gridMin_) / cell_)), glm::ivec3(0), cells_ - 1);
    return (static_cast<size_t>(c.z) * cells_.y + c.y) * cells_.x + c.x;
  };
  cellStart_.assign(count + 1, 0);
  // Counting one slot ahead lets the running sum turn counts into starts: counts 2, 0, 3 become 0,
  // 2, 2, 5, and cell i spans from entry i to entry i + 1.
  for (const Texel& t : texels_) ++cellStart_[cellOf(t.point) + 1];
  for (size_t i = 0; i < count; ++i) cellStart_[i + 1] += cellStart_[i];
  cellTexels_.assign(texels_.size(), 0);
  // A moving write position per cell, kept apart so that cellStart_ survives the fill.
  std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (size_t i = 0; i < texels_.size(); ++i)
    cellTexels_[fill[cellOf(texels_[i].point)]++] = static_cast<uint32_t>(i);
}

// The box from lo to hi only narrows the search and `inside` makes the decision, so the box must
// enclose the whole shape or texels are missed. A box beyond the grid is clamped to the border
// cells, where `inside` still rejects the points.
template <class Inside>
int PaintSurface::Stamp(const glm::vec3& lo, const glm::vec3& hi, PaintColor color, Inside inside) {
  if (texels_.empty()) return 0;
  const glm::ivec3 c0 =
      glm::clamp(glm::ivec3(glm::floor((lo - gridMin_) / cell_)), glm::ivec3(0), cells_ - 1);
  const glm::ivec3 c1 =
      glm::clamp(glm::ivec3(glm::floor((hi - gridMin_) / cell_)), glm::ivec3(0), cells_ - 1);
  if (glm::any(glm::lessThan(hi, gridMin_ - cell_))) return 0;
  std::vector<uint8_t>& data = texture_->Data();
  int painted = 0;
  for (int z = c0.z; z <= c1.z; ++z)
    for (int y = c0.y; y <= c1.y; ++y)
      for (int x = c0.x; x <= c1.x; ++x) {
        const size_t cell = (static_cast<size_t>(z) * cells_.y + y) * cells_.x + x;
        for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
          const Texel& t = texels_[cellTexels_[k]];
          if (!inside(t.point)) continue;
          uint8_t* px = &data[static_cast<size_t>(t.pixel) * 4];
          // The colour replaces all four channels without blending. Stamping the same stroke twice
          // gives the same bytes, and the count includes texels that already had the colour.
          px[0] = color.r;
          px[1] = color.g;
          px[2] = color.b;
          px[3] = color.a;
          ++painted;
        }
      }
  if (painted > 0) texture_->MarkDirty();
  return painted;
}

// The radius is measured from the snapped centre, and a texel exactly on the radius is painted. A
// zero, negative, NaN or infinite radius paints nothing.
int PaintSurface::PaintSphere(const glm::vec3& centre, float radius, PaintColor color) {
  if (!(radius > 0) || !std::isfinite(radius)) return 0;
  const glm::vec3 c = Snap(centre);
  const float r2 = radius * radius;
  return Stamp(c - radius, c + radius, color, [&](const glm::vec3& p) {
    const glm::vec3 d = p - c;
    return d.x * d.x + d.y * d.y + d.z * d.z <= r2;
  });
}

int PaintSurface::PaintLine(const glm::vec3& from, const glm::vec3& to, float radius,
                            PaintColor color) {
  if (!(radius > 0) || !std::isfinite(radius)) return 0;
  const glm::vec3 a = Snap(from), b = Snap(to);
  const glm::vec3 ab = b - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
  const float r2 = radius * radius;
  return Stamp(glm::min(a, b) - radius, glm::max(a, b) + radius, color, [&](const glm::vec3& p) {
    const glm::vec3 ap = p - a;
    // Where the nearest point lies along the segment, from 0 at a to 1 at b. Ends that snap to the
    // same point have no length and give a plain sphere.
    float t = len2 > 0 ? (ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / len2 : 0.0f;
    // Clamping rounds off the ends: on a line from x = 0 to 2, a point at x = 2.5 gives 1.25,
    // becomes 1, and is 0.5 from the end.
    t = std::clamp(t, 0.0f, 1.0f);
    const glm::vec3 d = ap - ab * t;
    return d.x * d.x + d.y * d.y + d.z * d.z <= r2;
  });
}

void PaintSurface::Clear() {
  texture_->Data() = base_;
  texture_->MarkDirty();
}

const std::vector<uint8_t>& PaintSurface::Pixels() const {
  return texture_->Data();
}

// The width and height are not mixed in, so equal hashes speak only for pictures of the same size.
uint64_t PaintSurface::PixelHash() const {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : texture_->Data()) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// Tests every kept triangle and keeps the nearest hit. Triangles are hit from both sides, and on a
// miss `hit` is left unchanged.
bool PaintSurface::Raycast(const Ray& ray, std::span<const glm::vec3> world, float maxDistance,
                           MeshRayHit& hit) const {
  // The positions are indexed with the mesh's own indices, so a differing vertex count is refused.
  if (world.size() != restPositions_.size()) return false;
  // With a unit direction, d below is a distance in world units, comparable with maxDistance.
  const glm::vec3 dir =
      glm::length(ray.direction) > 0 ? glm::normalize(ray.direction) : glm::vec3(0, 0, 1);
  bool found = false;
  float best = maxDistance;
  for (size_t t = 0; t < indices_.size(); t += 3) {
    const glm::vec3 &a = world[indices_[t]], &b = world[indices_[t + 1]],
                    &c = world[indices_[t + 2]];
    const glm::vec3 e1 = b - a, e2 = c - a;
    const glm::vec3 pv = glm::cross(dir, e2);
    const float det = glm::dot(e1, pv);
    // The ray runs parallel to the triangle, or the triangle has no area.
    if (std::abs(det) < 1e-10f) continue;
    const float inv = 1.0f / det;
    const glm::vec3 tv = ray.origin - a;
    const float u = glm::dot(tv, pv) * inv;
    if (u < 0 || u > 1) continue;
    const glm::vec3 qv = glm::cross(tv, e1);
    const float v = glm::dot(dir, qv) * inv;
    if (v < 0 || u + v > 1) continue;
    const float d = glm::dot(e2, qv) * inv;
    // Being strict, this keeps the first of two equally near triangles and excludes a hit at
    // exactly maxDistance.
    if (d < 0 || d >= best) continue;
    best = d;
    found = true;
    hit.triangle = static_cast<int>(t / 3);
    hit.distance = d;
    hit.barycentric = {1 - u - v, u, v};
    glm::vec3 n = glm::cross(e1, e2);
    // Turns the normal against the ray, whichever side was hit.
    if (glm::dot(n, dir) > 0) n = -n;
    hit.worldNormal = glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 1, 0);
  }
  if (!found) return false;
  const size_t t = static_cast<size_t>(hit.triangle) * 3;
  const glm::vec3& w = hit.barycentric;
  hit.worldPoint = ray.origin + dir * hit.distance;
  // The same weights applied to the rest positions carry the hit from the posed mesh back to where
  // the paint lives.
  hit.restPoint = restPositions_[indices_[t]] * w.x + restPositions_[indices_[t + 1]] * w.y +
                  restPositions_[indices_[t + 2]] * w.z;
  hit.uv = uvs_[indices_[t]] * w.x + uvs_[indices_[t + 1]] * w.y + uvs_[indices_[t + 2]] * w.z;
  return true;
}

}  // namespace engine
