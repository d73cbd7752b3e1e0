// Mesh painting on the hider's body: building its paint surface, a stroke (a swept sphere) at the
// smallest and largest brush, a screen ray on the posed body, and a replay of a round's strokes.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/app.h"
#include "engine/random.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/world/paint_surface.h"
#include "games/paint_hide/paint_characters.h"

namespace {

using engine::PaintSurface;

void BM_HiderSurfaceBuild(benchmark::State& state) {
  auto mesh = game::PaintAndSeek::BuildHiderMesh();
  const engine::Image base = game::PaintAndSeek::HiderBaseImage();
  for (auto _ : state) {
    PaintSurface s(*mesh, 256, 256, &base);
    benchmark::DoNotOptimize(s.CoveredTexels());
  }
}
BENCHMARK(BM_HiderSurfaceBuild)->Unit(benchmark::kMillisecond);

void BM_StrokeOnHider(benchmark::State& state) {
  auto mesh = game::PaintAndSeek::BuildHiderMesh();
  PaintSurface s(*mesh, 256, 256);
  const float radius = static_cast<float>(state.range(0)) / 100.0f;
  int painted = 0;
  float y = 0.2f;
  for (auto _ : state) {
    painted = s.PaintLine({-0.2f, y, 0.25f}, {0.2f, y + 0.05f, 0.25f}, radius, {200, 50, 40, 255});
    y = y > 1.6f ? 0.2f : y + 0.01f;
  }
  state.counters["texels"] = painted;
}
BENCHMARK(BM_StrokeOnHider)->Arg(4)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_ScreenRayOnHider(benchmark::State& state) {
  auto mesh = game::PaintAndSeek::BuildHiderMesh();
  PaintSurface s(*mesh, 256, 256);
  engine::Random random(3);
  engine::MeshRayHit hit;
  int hits = 0;
  for (auto _ : state) {
    engine::Ray ray{{random.Range(-0.3f, 0.3f), random.Range(0.2f, 1.6f), -3}, {0, 0, 1}};
    hits += s.Raycast(ray, mesh->positions, 10, hit) ? 1 : 0;
  }
  state.counters["hit%"] = 100.0 * hits / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScreenRayOnHider)->Unit(benchmark::kMicrosecond);

// A painter's thirty seconds: 45 strokes a second (the host's allowance) replayed on a copy.
void BM_ReplayARoundOfStrokes(benchmark::State& state) {
  auto mesh = game::PaintAndSeek::BuildHiderMesh();
  engine::Random random(5);
  struct Stroke {
    glm::vec3 a, b;
    float r;
  };
  std::vector<Stroke> strokes;
  for (int i = 0; i < 45 * 30; ++i) {
    const glm::vec3 a(random.Range(-0.4f, 0.4f), random.Range(0.1f, 1.7f),
                      random.Range(-0.3f, 0.3f));
    strokes.push_back({a, a + glm::vec3(0.05f, 0.02f, 0), random.Range(0.04f, 0.3f)});
  }
  PaintSurface s(*mesh, 256, 256);
  for (auto _ : state) {
    s.Clear();
    for (const Stroke& k : strokes) s.PaintLine(k.a, k.b, k.r, {10, 200, 90, 255});
  }
  state.counters["strokes"] = static_cast<double>(strokes.size());
}
BENCHMARK(BM_ReplayARoundOfStrokes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
