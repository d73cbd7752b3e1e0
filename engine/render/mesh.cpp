/*
 * Builds primitive meshes and repairs mesh data. Each builder appends vertices with their normals,
 * joins them with indices and ends in FixWinding, which turns every triangle to agree with its
 * normals, so builders need not care about corner order. Sphere, Capsule and the side of Cylinder
 * come from Revolve, fed with a list of rings. Validate drops bad triangles and evens out the
 * vertex arrays; FixWinding does not check index ranges, so indices must be valid before it runs.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;

// The corners must go around the quad's edge, since the two triangles, a b c and a c d, share the
// diagonal from a to c.
void AddQuadIndices(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  for (uint32_t i : {a, b, c, a, c, d}) m.indices.push_back(i);
}

uint32_t AddVertex(Mesh& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
  return static_cast<uint32_t>(m.positions.size() - 1);
}

// Rows of a surface of revolution: each ring at height y with radius r and
// the normal's vertical part and spread.
struct Ring {
  float y;
  float radius;
  float ny;  // normal's y
  float nr;  // normal's radial part
  float v;
};

void Revolve(Mesh& m, const std::vector<Ring>& rings, int segments) {
  auto base = static_cast<uint32_t>(m.positions.size());
  for (const Ring& r : rings) {
    // The first column is repeated at the end with u = 1, so 8 segments give 9 vertices per ring.
    // Sharing one column would squeeze the whole texture backwards into the last segment.
    for (int j = 0; j <= segments; ++j) {
      float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      float c = std::cos(phi), s = std::sin(phi);
      AddVertex(m, {r.radius * c, r.y, r.radius * s},
                glm::normalize(glm::vec3(r.nr * c, r.ny, r.nr * s)),
                {static_cast<float>(j) / static_cast<float>(segments), r.v});
    }
  }
  auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t i = 0; i + 1 < rings.size(); ++i)
    for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
      // With 8 segments a row is 9 vertices; from base 0, ring 1 and column 2 give corner 11 and
      // the quad 11, 20, 21, 12.
      uint32_t a = base + i * row + j;
      AddQuadIndices(m, a, a + row, a + row + 1, a + 1);
    }
}

}  // namespace

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), glm::vec3(0));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // The cross product is left unnormalised: its length is twice the triangle's area, so larger
    // triangles weigh more in the sum at a shared vertex.
    glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (glm::vec3& n : normals) {
    float l = glm::length(n);
    // A vertex without triangles, or whose normals cancel out, gets an upward normal instead of a
    // division by zero.
    n = l > 1e-12f ? n / l : glm::vec3(0, 1, 0);
  }
  MarkDirty();
}

void Mesh::FixWinding() {
  // Without one normal per vertex there is nothing to compare the faces with, so the mesh is left
  // as it is.
  if (normals.size() != positions.size()) return;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    glm::vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    glm::vec3 avg = normals[a] + normals[b] + normals[c];
    // Swapping two corners reverses the face. A triangle without area gives 0 and is left alone.
    if (glm::dot(face, avg) < 0) std::swap(indices[i + 1], indices[i + 2]);
  }
  MarkDirty();
}

// The result speaks only for the indices. Missing or miscounted normals, uvs and colors are filled
// with defaults without turning it false.
bool Mesh::Validate() {
  bool sound = true;
  size_t n = positions.size();
  std::vector<uint32_t> kept;
  kept.reserve(indices.size());
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    if (indices[i] < n && indices[i + 1] < n && indices[i + 2] < n) {
      kept.insert(kept.end(), indices.begin() + static_cast<std::ptrdiff_t>(i),
                  indices.begin() + static_cast<std::ptrdiff_t>(i) + 3);
    } else {
      sound = false;
    }
  }
  // Indices left over after the last full triangle were not copied to kept, so 7 indices come out
  // as 6.
  if (indices.size() % 3 != 0) sound = false;
  if (!sound) {
    LogWarning("Mesh " + name + ": dropped triangles with indices outside its vertices");
    indices = std::move(kept);
    // Submesh ranges count positions in the old index list and would now cover the wrong
    // triangles. With none left, GetSubmesh returns the whole mesh.
    submeshes.clear();
  }
  if (normals.size() != n) normals.assign(n, glm::vec3(0, 1, 0));
  if (uvs.size() != n) uvs.assign(n, glm::vec2(0));
  if (!colors.empty() && colors.size() != n) colors.assign(n, glm::vec4(1));
  for (Submesh& s : submeshes) {
    // The start is limited first so that the subtraction below cannot wrap. With 30 indices, a
    // range of 12 from 24 is cut to 6.
    if (s.firstIndex > indices.size()) s.firstIndex = static_cast<uint32_t>(indices.size());
    s.indexCount =
        std::min<uint32_t>(s.indexCount, static_cast<uint32_t>(indices.size()) - s.firstIndex);
  }
  return sound;
}

glm::vec3 Mesh::BoundsMin() const {
  glm::vec3 m(0);
  if (positions.empty()) return m;
  // Starting from a real vertex rather than zero keeps the origin out of the bounds of a mesh that
  // lies away from it.
  m = positions[0];
  for (const glm::vec3& p : positions) m = glm::min(m, p);
  return m;
}

glm::vec3 Mesh::BoundsMax() const {
  glm::vec3 m(0);
  if (positions.empty()) return m;
  m = positions[0];
  for (const glm::vec3& p : positions) m = glm::max(m, p);
  return m;
}

Submesh Mesh::GetSubmesh(size_t i) const {
  if (submeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
  return i < submeshes.size() ? submeshes[i] : Submesh{};
}

std::shared_ptr<Mesh> Mesh::Box(glm::vec3 size) {
  auto m = std::make_shared<Mesh>();
  m->name = "Box";
  glm::vec3 h = size * 0.5f;
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float sign : {1.0f, -1.0f}) {
      // Each face has its own four vertices, 24 in all, because corners shared between faces could
      // not hold a separate flat normal for each.
      glm::vec3 n = axes[a] * sign;
      glm::vec3 u = axes[(a + 1) % 3];
      glm::vec3 v = axes[(a + 2) % 3];
      // Taking the next two axes in turn makes u cross v point along the positive axis; swapping
      // them turns it around for the opposite face.
      if (sign < 0) std::swap(u, v);
      glm::vec3 c = n * h;
      glm::vec3 uu = u * h, vv = v * h;
      uint32_t i0 = AddVertex(*m, c - uu - vv, n, {0, 0});
      uint32_t i1 = AddVertex(*m, c + uu - vv, n, {1, 0});
      uint32_t i2 = AddVertex(*m, c + uu + vv, n, {1, 1});
      uint32_t i3 = AddVertex(*m, c - uu + vv, n, {0, 1});
      AddQuadIndices(*m, i0, i1, i2, i3);
    }
  m->FixWinding();
  return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  auto m = std::make_shared<Mesh>();
  m->name = "Sphere";
  std::vector<Ring> rs;
  for (int i = 0; i <= rings; ++i) {
    // Runs from 0 at the top pole to pi at the bottom one. All vertices of a pole ring fall on
    // practically one point, so one triangle of each quad there has almost no area.
    float theta = kPi * static_cast<float>(i) / static_cast<float>(rings);
    float s = std::sin(theta), c = std::cos(theta);
    rs.push_back({radius * c, radius * s, c, s + 1e-6f, 1 - static_cast<float>(i) / rings});
  }
  Revolve(*m, rs, segments);
  m->FixWinding();
  return m;
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  // The height includes both caps, so it cannot be less than the diameter, where the capsule
  // becomes a sphere. With radius 0.5 and height 2, half is 0.5: the caps are centred at y = 0.5
  // and -0.5 and the top pole is at 1.
  height = std::max(height, 2 * radius);
  float half = height * 0.5f - radius;
  auto m = std::make_shared<Mesh>();
  m->name = "Capsule";
  std::vector<Ring> rs;
  for (int i = 0; i <= rings; ++i) {  // top cap, pole to equator
    float theta = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(rings);
    float s = std::sin(theta), c = std::cos(theta);
    float y = half + radius * c;
    rs.push_back({y, radius * s, c, s + 1e-6f, 0.5f + y / height});
  }
  // The equator is added again at the lower cap's height; the quads between the two equator rings
  // form the straight side.
  for (int i = 0; i <= rings; ++i) {  // bottom cap, equator to pole
    float theta = 0.5f * kPi + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(rings);
    float s = std::sin(theta), c = std::cos(theta);
    float y = -half + radius * c;
    rs.push_back({y, radius * s, c, s + 1e-6f, 0.5f + y / height});
  }
  Revolve(*m, rs, segments);
  m->FixWinding();
  return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  auto m = std::make_shared<Mesh>();
  m->name = "Cylinder";
  float h = height * 0.5f;
  Revolve(*m, {{h, radius, 0, 1, 1}, {-h, radius, 0, 1, 0}}, segments);
  for (float sign : {1.0f, -1.0f}) {
    glm::vec3 n(0, sign, 0);
    // The caps do not reuse the side's rim vertices, whose normals point outwards, so the edge
    // stays sharp.
    uint32_t center = AddVertex(*m, {0, sign * h, 0}, n, {0.5f, 0.5f});
    for (int j = 0; j <= segments; ++j) {
      float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      AddVertex(*m, {radius * std::cos(phi), sign * h, radius * std::sin(phi)}, n,
                {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
    }
    // A fan around the centre, in the same order for both caps; FixWinding turns the one that
    // faces the wrong way. With 3 segments the first cap's centre is vertex 8 and its triangles
    // are 8 9 10, 8 10 11 and 8 11 12.
    for (int j = 0; j < segments; ++j) {
      m->indices.push_back(center);
      m->indices.push_back(center + 1 + static_cast<uint32_t>(j));
      m->indices.push_back(center + 2 + static_cast<uint32_t>(j));
    }
  }
  m->FixWinding();
  return m;
}

std::shared_ptr<Mesh> Mesh::Plane(glm::vec2 size, int subdivisions) {
  // The upper limit of 256 gives 257 x 257 = 66049 vertices, already more than 16-bit indices
  // could address.
  subdivisions = std::clamp(subdivisions, 1, 256);
  auto m = std::make_shared<Mesh>();
  m->name = "Plane";
  auto n = static_cast<uint32_t>(subdivisions);
  for (uint32_t z = 0; z <= n; ++z)
    for (uint32_t x = 0; x <= n; ++x) {
      float u = static_cast<float>(x) / static_cast<float>(n);
      float v = static_cast<float>(z) / static_cast<float>(n);
      AddVertex(*m, {(u - 0.5f) * size.x, 0, (v - 0.5f) * size.y}, {0, 1, 0}, {u, v});
    }
  for (uint32_t z = 0; z < n; ++z)
    for (uint32_t x = 0; x < n; ++x) {
      // Rows hold n + 1 vertices. With 2 subdivisions, the cell at z = 1, x = 0 starts at 3 and
      // uses 3, 6, 7, 4.
      uint32_t a = z * (n + 1) + x;
      AddQuadIndices(*m, a, a + n + 1, a + n + 2, a + 1);
    }
  m->FixWinding();
  return m;
}

std::shared_ptr<Mesh> Mesh::Quad(glm::vec2 size) {
  auto m = std::make_shared<Mesh>();
  m->name = "Quad";
  glm::vec2 h = size * 0.5f;
  // Faces -z, towards a camera that looks along +z; u grows to that camera's right.
  glm::vec3 n(0, 0, -1);
  uint32_t a = AddVertex(*m, {-h.x, -h.y, 0}, n, {0, 0});
  uint32_t b = AddVertex(*m, {h.x, -h.y, 0}, n, {1, 0});
  uint32_t c = AddVertex(*m, {h.x, h.y, 0}, n, {1, 1});
  uint32_t d = AddVertex(*m, {-h.x, h.y, 0}, n, {0, 1});
  AddQuadIndices(*m, a, b, c, d);
  m->FixWinding();
  return m;
}

}  // namespace engine
