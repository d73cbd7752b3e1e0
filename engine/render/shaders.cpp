/*
 * Holds the GLSL text for four vertex and fragment pairs: meshes, their shadow depth, particles
 * and UI quads. None of the sources has a #version line, so the text from Header must be put in
 * front of a stage before it is compiled. The outputs of a vertex stage match the inputs of its
 * fragment stage by name and type, so both must change together. The depth pair works ahead of the
 * mesh pair: it records depth as seen from the light, and the mesh fragment stage compares its own
 * light-space depth with that picture.
 */
#include "engine/render/shaders.h"

namespace engine::shaders {

// GLSL wants #version ahead of everything but blanks and comments, so this text goes first. GLSL
// ES gives fragment shaders no default float precision, hence the precision lines in the ES
// variant; desktop GLSL needs none.
std::string Header(bool gles) {
  return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
              : "#version 330 core\n";
}

// The model matrix comes from four per-instance columns or from u_model, and a bone matrix is then
// applied on its right, so bones act in model space. Adding 0.5 before the int cast rounds the
// float index: 2.9999 gives bone 3, not 2. Indices must stay within 0 to 15, the size of u_bones.
// The inverse transpose keeps normals perpendicular to surfaces under uneven scale. In u_uvST, xy
// scales and zw shifts: (2, 2, 0.5, 0) turns u = 0.25 into 1.0.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
layout(location = 8) in float a_bone;
uniform mat4 u_viewProj;
uniform mat4 u_model;
uniform int u_instanced;
uniform int u_skinned;
uniform mat4 u_bones[16];
uniform mat3 u_normalMatrix;
uniform mat4 u_lightViewProj;
uniform vec4 u_uvST;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_shadowPos;
void main() {
  mat4 model = u_instanced == 1 ? mat4(a_model0, a_model1, a_model2, a_model3) : u_model;
  if (u_skinned == 1) model = model * u_bones[int(a_bone + 0.5)];
  vec4 world = model * vec4(a_position, 1.0);
  v_world = world.xyz;
  // Plain meshes get their normal matrix from the CPU; bones are rigid; instances may scale.
  mat3 normalMatrix = u_skinned == 1 ? mat3(model)
                      : u_instanced == 1 ? transpose(inverse(mat3(model))) : u_normalMatrix;
  v_normal = normalMatrix * a_normal;
  v_uv = a_uv * u_uvST.xy + u_uvST.zw;
  v_color = a_color;
  v_shadowPos = u_lightViewProj * world;
  gl_Position = u_viewProj * world;
}
)";

const char* const kMeshFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_shadowPos;
uniform vec4 u_color;
uniform sampler2D u_texture;
uniform int u_hasTexture;
uniform int u_lit;
uniform vec3 u_lightDir;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform int u_shadows;
uniform sampler2D u_shadowMap;
uniform float u_shadowStrength;
uniform vec2 u_shadowTexel;
uniform int u_softShadows;
uniform int u_fog;
uniform vec3 u_fogColor;
uniform float u_fogStart;
uniform float u_fogEnd;
uniform vec3 u_cameraPos;
out vec4 o_color;

float ShadowLight(vec3 n) {
  vec3 p = v_shadowPos.xyz / v_shadowPos.w * 0.5 + 0.5;
  if (p.z > 1.0 || p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) return 1.0;
  float slope = 1.0 - max(dot(n, -u_lightDir), 0.0);
  float bias = 0.0008 + 0.003 * slope;
  float lit = 0.0;
  int r = u_softShadows == 1 ? 1 : 0;
  float taps = 0.0;
  for (int x = -1; x <= 1; ++x) {
    for (int y = -1; y <= 1; ++y) {
      if (abs(x) > r || abs(y) > r) continue;
      float d = texture(u_shadowMap, p.xy + vec2(float(x), float(y)) * u_shadowTexel).r;
      lit += (p.z - bias > d) ? 0.0 : 1.0;
      taps += 1.0;
    }
  }
  return mix(1.0, lit / taps, u_shadowStrength);
}

void main() {
  vec4 base = u_color * v_color;
  if (u_hasTexture == 1) base *= texture(u_texture, v_uv);
  vec3 rgb = base.rgb;
  if (u_lit == 1) {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, -u_lightDir), 0.0);
    float shadow = u_shadows == 1 ? ShadowLight(n) : 1.0;
    rgb = base.rgb * (u_ambient + u_lightColor * ndl * shadow);
  }
  if (u_fog == 1) {
    float d = distance(v_world, u_cameraPos);
    float f = clamp((u_fogEnd - d) / max(u_fogEnd - u_fogStart, 0.0001), 0.0, 1.0);
    rgb = mix(u_fogColor, rgb, f);
  }
  o_color = vec4(rgb, base.a);
}
)";

// Attribute locations and the model and bone arithmetic repeat those of kMeshVertex, so the same
// vertex layout serves both. A change to how one places vertices must be made in the other too, or
// shadows no longer line up with their meshes.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
layout(location = 8) in float a_bone;
uniform mat4 u_lightViewProj;
uniform mat4 u_model;
uniform int u_instanced;
uniform int u_skinned;
uniform mat4 u_bones[16];
void main() {
  mat4 model = u_instanced == 1 ? mat4(a_model0, a_model1, a_model2, a_model3) : u_model;
  if (u_skinned == 1) model = model * u_bones[int(a_bone + 0.5)];
  gl_Position = u_lightViewProj * model * vec4(a_position, 1.0);
}
)";

// The constant colour carries no information; the depth value comes from the rasterised position.
const char* const kDepthFragment = R"(
out vec4 o_color;
void main() {
  o_color = vec4(1.0);
}
)";

// Positions are computed from age alone, so no particle state is written back between frames.
// Unborn and expired particles put all their corners at one point outside the clip volume, so
// nothing is drawn. With drag, the distance travelled is velocity * (1 - exp(-drag * age)) / drag:
// drag 2 at age 1 gives 0.43 of the velocity instead of 1. Gravity is added after u_model, so it
// pulls along world axes however the system is turned. Mode 1 lies flat in the XZ plane, mode 2
// stretches along the velocity and ignores rotation, and other modes face the camera.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_origin;
layout(location = 2) in vec4 a_velocity;
layout(location = 3) in vec4 a_size;
layout(location = 4) in vec4 a_color0;
layout(location = 5) in vec4 a_color1;
uniform mat4 u_viewProj;
uniform mat4 u_model;
uniform float u_time;
uniform vec3 u_gravity;
uniform float u_drag;
uniform int u_mode;
uniform float u_stretch;
uniform vec3 u_camRight;
uniform vec3 u_camUp;
uniform vec3 u_cameraPos;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_world;
void main() {
  float age = u_time - a_origin.w;
  float life = a_velocity.w;
  if (life <= 0.0 || age < 0.0 || age >= life) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    v_uv = vec2(0.0);
    v_color = vec4(0.0);
    v_world = vec3(0.0);
    return;
  }
  float k = age / life;
  float fade = u_drag > 0.0 ? (1.0 - exp(-u_drag * age)) / u_drag : age;
  vec3 local = a_origin.xyz + a_velocity.xyz * fade;
  vec3 center = (u_model * vec4(local, 1.0)).xyz + 0.5 * u_gravity * age * age;
  vec3 vel = mat3(u_model) * a_velocity.xyz * (u_drag > 0.0 ? exp(-u_drag * age) : 1.0) +
             u_gravity * age;
  float size = mix(a_size.x, a_size.y, k);
  float c = cos(a_size.z);
  float s = sin(a_size.z);
  vec2 corner = vec2(c * a_corner.x - s * a_corner.y, s * a_corner.x + c * a_corner.y) * size;
  vec3 world;
  if (u_mode == 1) {
    world = center + vec3(corner.x, 0.0, corner.y);
  } else if (u_mode == 2) {
    float speed = length(vel);
    vec3 dir = speed > 1e-4 ? vel / speed : u_camUp;
    vec3 side = cross(dir, normalize(u_cameraPos - center));
    side = length(side) > 1e-4 ? normalize(side) : u_camRight;
    world = center + side * a_corner.x * size + dir * a_corner.y * (size + speed * u_stretch);
  } else {
    world = center + u_camRight * corner.x + u_camUp * corner.y;
  }
  v_uv = a_corner + vec2(0.5);
  v_color = mix(a_color0, a_color1, k);
  v_world = world;
  gl_Position = u_viewProj * vec4(world, 1.0);
}
)";

// Without a texture the quad becomes a soft disc: d is 0 at the centre and 1 at the middle of a
// side, so alpha stays full up to d = 2/3 and fades to zero at 1. Nearly transparent pixels are
// dropped before the fog is worked out, and fog changes only the colour, not alpha.
const char* const kParticleFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec3 v_world;
uniform sampler2D u_texture;
uniform int u_hasTexture;
uniform int u_fog;
uniform vec3 u_fogColor;
uniform float u_fogStart;
uniform float u_fogEnd;
uniform vec3 u_cameraPos;
out vec4 o_color;
void main() {
  vec4 c = v_color;
  if (u_hasTexture == 1) {
    c *= texture(u_texture, v_uv);
  } else {
    float d = length(v_uv - vec2(0.5)) * 2.0;
    c.a *= clamp((1.0 - d) * 3.0, 0.0, 1.0);
  }
  if (c.a <= 0.003) discard;
  if (u_fog == 1) {
    float d = distance(v_world, u_cameraPos);
    float f = clamp((u_fogEnd - d) / max(u_fogEnd - u_fogStart, 0.0001), 0.0, 1.0);
    c.rgb = mix(u_fogColor, c.rgb, f);
  }
  o_color = c;
}
)";

// Passes a_position on untransformed as v_canvas, because the clip rectangle is tested in that
// space and not in screen pixels.
const char* const kUiVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec2 a_half;
layout(location = 5) in float a_radius;
layout(location = 6) in float a_flags;
uniform mat4 u_matrix;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
out vec2 v_half;
out float v_radius;
out float v_flags;
out vec2 v_canvas;
void main() {
  gl_Position = u_matrix * vec4(a_position, 1.0);
  v_uv = a_uv;
  v_color = a_color;
  v_local = a_local;
  v_half = a_half;
  v_radius = a_radius;
  v_flags = a_flags;
  v_canvas = a_position.xy;
}
)";

// v_flags above 1.5 means plain vertex colour, above 0.5 takes alpha from the red channel, as a
// one-channel atlas needs, and anything lower multiplies by the full texel. RoundedBox returns a
// signed distance, negative inside. Dividing it by fwidth turns it into pixels, so an edge fades
// over about one pixel: coverage is 0.5 on the outline and 1 half a pixel inside. u_clip holds the
// minimum corner in xy and the maximum in zw.
const char* const kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
in vec2 v_half;
in float v_radius;
in float v_flags;
in vec2 v_canvas;
uniform sampler2D u_texture;
uniform int u_clipOn;
uniform vec4 u_clip;
uniform float u_clipRadius;
out vec4 o_color;

float RoundedBox(vec2 p, vec2 h, float r) {
  vec2 q = abs(p) - h + vec2(r);
  return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
  vec4 t = texture(u_texture, v_uv);
  vec4 c = v_color;
  if (v_flags > 1.5) {
    // plain colour
  } else if (v_flags > 0.5) {
    c.a *= t.r;
  } else {
    c *= t;
  }
  if (v_radius > 0.0) {
    float d = RoundedBox(v_local, v_half, v_radius);
    c.a *= clamp(0.5 - d / max(fwidth(d), 0.0001), 0.0, 1.0);
  }
  if (u_clipOn == 1) {
    vec2 center = (u_clip.xy + u_clip.zw) * 0.5;
    vec2 extent = (u_clip.zw - u_clip.xy) * 0.5;
    float d = RoundedBox(v_canvas - center, extent, u_clipRadius);
    c.a *= clamp(0.5 - d / max(fwidth(d), 0.0001), 0.0, 1.0);
  }
  if (c.a <= 0.0) discard;
  o_color = c;
}
)";

}  // namespace engine::shaders
