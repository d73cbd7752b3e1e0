#pragma once

#include <string>

namespace engine::shaders {

// Shader sources in the subset GLSL 3.30 core and GLSL ES 3.00 share; the
// header picks the dialect.
std::string Header(bool gles);

// Meshes: lit or unlit, textured or not, vertex colours, one directional
// light with a 3x3-filtered shadow map, linear fog, optional instancing.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// Depth only, for the shadow map.
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
// GPU particles: an instanced quad per particle; motion, size and colour over life come from
// each particle's birth record and the system's clock.
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
// UI: textured or alpha-atlas quads, rounded-rectangle cut-outs, a rounded clip.
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace engine::shaders
