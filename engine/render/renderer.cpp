/*
 * Draws an app's scene and UI with OpenGL. A frame first sorts the active components into lists by
 * kind, then for each camera draws a shadow map if wanted, opaque surfaces, blended ones,
 * particles, sprites, lines and that camera's canvases, and last puts the overlay canvases on the
 * window. Meshes and textures are copied to GL objects when first needed and again when their
 * version changes; a periodic purge frees those whose owner is gone. Passes share the GL context's
 * state, so each depends on the program, framebuffer, depth mask and blending left by the one
 * before. Collected items hold pointers to matrices that must stay put until the next collection.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/render/shaders.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// Returns 0 on failure, with the shader already deleted and the driver's message in log. On
// success log is left alone.
GLuint Compile(GLenum type, const std::string& source, std::string& log) {
  GLuint s = glCreateShader(type);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    GLsizei n = 0;
    glGetShaderInfoLog(s, sizeof(buf), &n, buf);
    log.assign(buf, static_cast<size_t>(n));
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Builds a program from two sources that share a header, or logs and returns 0. The fragment
// shader is not tried after a failed vertex shader, so log still holds the message of the stage
// that failed.
GLuint Link(const std::string& header, const char* vs, const char* fs, const char* name) {
  std::string log;
  GLuint v = Compile(GL_VERTEX_SHADER, header + vs, log);
  GLuint f = v ? Compile(GL_FRAGMENT_SHADER, header + fs, log) : 0;
  if (!v || !f) {
    LogError(std::string("Renderer: the ") + name + " shader did not compile: " + log);
    if (v) glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are just flagged here; GL frees them together with the program, so nobody has
  // to keep their ids.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    GLsizei n = 0;
    glGetProgramInfoLog(p, sizeof(buf), &n, buf);
    LogError(std::string("Renderer: the ") + name +
             " shader did not link: " + std::string(buf, static_cast<size_t>(n)));
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Vertex layout of meshes and streamed geometry: position, normal, uv, colour.
void SetMeshAttributes() {
  // Twelve floats, 48 bytes a vertex: position at byte 0, normal at 12, uv at 24, colour at 32.
  // The array filled in Upload and StreamVertex must keep this order, and the locations must match
  // the mesh shader.
  const GLsizei stride = sizeof(float) * 12;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
}

// Offsets come from UiVertex itself, so its fields may be reordered, but every attribute is read
// as floats, flags included. Changing a field's type or component count means changing its call
// here.
void SetUiAttributes() {
  const GLsizei stride = sizeof(ui::UiVertex);
  auto at = [](size_t off) { return reinterpret_cast<void*>(off); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(ui::UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ui::UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(ui::UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ui::UiVertex, local)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ui::UiVertex, halfSize)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(ui::UiVertex, radius)));
  glEnableVertexAttribArray(6);
  glVertexAttribPointer(6, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(ui::UiVertex, flags)));
}

// Creates a vertex array with its own buffers for geometry that is refilled for each draw. The
// buffers are bound before the attributes are set because glVertexAttribPointer records the buffer
// bound at that moment. Later glBufferData calls keep the same buffer names, so the layout never
// has to be set again.
void MakeStream(unsigned& vao, unsigned& vbo, unsigned& ibo, bool uiLayout) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ibo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  if (uiLayout)
    SetUiAttributes();
  else
    SetMeshAttributes();
  glBindVertexArray(0);
}

// These helpers write to the program in use, so glUseProgram must come first. A location of -1
// means the linked program has no such active uniform, and the value is dropped.
void Uniform(int loc, const glm::mat4& m) {
  if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(m));
}
void Uniform(int loc, const glm::vec4& v) {
  if (loc >= 0) glUniform4f(loc, v.x, v.y, v.z, v.w);
}
void Uniform(int loc, const glm::vec3& v) {
  if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
void Uniform(int loc, const glm::vec2& v) {
  if (loc >= 0) glUniform2f(loc, v.x, v.y);
}
void Uniform(int loc, float v) {
  if (loc >= 0) glUniform1f(loc, v);
}
// Also carries booleans as 0 or 1, and texture unit numbers for samplers.
void UniformI(int loc, int v) {
  if (loc >= 0) glUniform1i(loc, v);
}

}  // namespace

// Asks GL once per name and remembers the answer. A -1 for an unknown name is remembered too, so
// it is not looked up again on later draws.
int Renderer::Program::Loc(const char* name) {
  auto it = locations.find(name);
  if (it != locations.end()) return it->second;
  int loc = glGetUniformLocation(id, name);
  locations.emplace(name, loc);
  return loc;
}

// Needs a current GL context. The buffers are created even when a program failed to build;
// RenderFrame then sees ok_ as false and just clears the window.
Renderer::Renderer(App& app, bool gles) : app_(app), gles_(gles) {
  ok_ = BuildPrograms();
  // A single white pixel, bound wherever a texture is missing so that samplers have something
  // complete to read. The nearest filter matters: GL's default minifying filter expects mipmaps,
  // and without them the texture would be incomplete.
  uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenBuffers(1, &instanceBuffer_);
  MakeStream(stream_.vao, stream_.vbo, stream_.ibo, false);
  MakeStream(uiStream_.vao, uiStream_.vbo, uiStream_.ibo, true);
}

// Must run while the GL context that made these objects is still current. Optional objects are
// tested for 0, since many are created on first use.
Renderer::~Renderer() {
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    if (m.boneVbo) glDeleteBuffers(1, &m.boneVbo);
  }
  for (auto& [k, t] : textures_) {
    glDeleteTextures(1, &t.texture);
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  }
  for (StreamBuffers* s : {&stream_, &uiStream_}) {
    glDeleteVertexArrays(1, &s->vao);
    glDeleteBuffers(1, &s->vbo);
    glDeleteBuffers(1, &s->ibo);
  }
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteTextures(1, &white_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
  if (scaledFbo_) glDeleteFramebuffers(1, &scaledFbo_);
  if (scaledColor_) glDeleteTextures(1, &scaledColor_);
  if (scaledDepth_) glDeleteRenderbuffers(1, &scaledDepth_);
  for (auto& [id, g] : particleBuffers_) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
  }
  if (quadVbo_) glDeleteBuffers(1, &quadVbo_);
  for (Program* p : {&mesh_, &depth_, &ui_, &particle_})
    if (p->id) glDeleteProgram(p->id);
}

// Links all four programs before judging the result, so one start logs every shader that is
// broken, not just the first.
bool Renderer::BuildPrograms() {
  std::string header = shaders::Header(gles_);
  mesh_.id = Link(header, shaders::kMeshVertex, shaders::kMeshFragment, "mesh");
  depth_.id = Link(header, shaders::kDepthVertex, shaders::kDepthFragment, "depth");
  ui_.id = Link(header, shaders::kUiVertex, shaders::kUiFragment, "UI");
  particle_.id = Link(header, shaders::kParticleVertex, shaders::kParticleFragment, "particle");
  return mesh_.id && depth_.id && ui_.id && particle_.id;
}

// Returns the GL copy of a mesh, refreshed if needed, or null when there is nothing to draw.
// Entries are keyed by address, and a new mesh may get the address of a dead one; comparing the
// weak owner catches that, because the old owner then locks to null. A mesh starts at version 1,
// so one MarkDirty makes it 2 and the next call uploads again.
Renderer::GpuMesh* Renderer::Upload(const std::shared_ptr<Mesh>& mesh) {
  if (!mesh || mesh->positions.empty() || mesh->indices.empty()) return nullptr;
  GpuMesh& g = meshes_[mesh.get()];
  if (g.owner.lock() == mesh && g.version == mesh->Version()) return &g;
  // The loop below indexes normals and uvs without a check and relies on Validate to fill in
  // missing ones. Colours may stay empty and are then sent as white.
  mesh->Validate();
  // The vertex array is bound before the index buffer, because the index binding is stored in
  // whichever vertex array is bound. The attribute layout is set just once; a later upload refills
  // the same buffers.
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    SetMeshAttributes();
  } else {
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  }
  std::vector<float> data;
  data.reserve(mesh->positions.size() * 12);
  for (size_t i = 0; i < mesh->positions.size(); ++i) {
    const glm::vec3& p = mesh->positions[i];
    const glm::vec3& n = mesh->normals[i];
    const glm::vec2& uv = mesh->uvs[i];
    glm::vec4 c = mesh->colors.empty() ? glm::vec4(1) : mesh->colors[i];
    data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
  }
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  // Bone of each vertex (attribute 8); meshes without bones read 0.
  if (mesh->boneIndices.size() == mesh->positions.size()) {
    // Widened from bytes to floats because the attribute is a float. They sit in a buffer of their
    // own, so the shared 48-byte vertex layout stays the same for meshes with and without bones.
    std::vector<float> bones(mesh->boneIndices.begin(), mesh->boneIndices.end());
    if (!g.boneVbo) glGenBuffers(1, &g.boneVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.boneVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bones.size() * sizeof(float)),
                 bones.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
  } else {
    glDisableVertexAttribArray(8);
  }
  glBindVertexArray(0);
  // Read after Validate has run, so a version change made in there does not cause another upload
  // on the next draw.
  g.owner = mesh;
  g.version = mesh->Version();
  return &g;
}

// Returns the GL copy of a texture, or null for none. The cache follows the same owner and version
// test as Upload. Render targets get empty storage plus a framebuffer, and a depth buffer if asked
// for; other textures get their pixels. A fresh upload leaves its texture bound to the active
// unit, and for a render target it leaves framebuffer 0 bound.
Renderer::GpuTexture* Renderer::UploadTexture(const std::shared_ptr<Texture>& tex) {
  if (!tex) return nullptr;
  GpuTexture& g = textures_[tex.get()];
  bool fresh = g.owner.lock() != tex || g.version != tex->Version();
  if (fresh) {
    if (!g.texture) glGenTextures(1, &g.texture);
    glBindTexture(GL_TEXTURE_2D, g.texture);
    // Rows are packed tightly. With GL's default alignment of 4, a one-channel texture 5 pixels
    // wide would be read as 8 bytes a row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int w = tex->Width(), h = tex->Height();
    if (tex->IsRenderTarget()) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    } else {
      const bool r8 = tex->Format() == TextureFormat::R8;
      const size_t row = static_cast<size_t>(w) * (r8 ? 1 : 4);
      // CPU rows run top to bottom; GL's first row is the bottom one.
      std::vector<uint8_t> flipped(tex->Data().size());
      // With a height of 3, row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
      for (int y = 0; y < h; ++y)
        std::copy_n(tex->Data().begin() + static_cast<std::ptrdiff_t>(row) * y, row,
                    flipped.begin() + static_cast<std::ptrdiff_t>(row) * (h - 1 - y));
      if (r8)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, flipped.data());
      else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     flipped.data());
    }
    // No mipmaps are made, so the same plain filter serves for shrinking and enlarging; a mipmap
    // filter would make the texture incomplete.
    GLint filter = tex->filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint wrap = tex->wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (tex->IsRenderTarget()) {
      if (!g.fbo) glGenFramebuffers(1, &g.fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.texture, 0);
      if (tex->HasDepth()) {
        if (!g.depth) glGenRenderbuffers(1, &g.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
      }
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        LogError("Renderer: render target " + tex->name + " is not complete");
      // Storage made from a null pointer has undefined contents, so the target is cleared to
      // transparent black before it can be sampled.
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    g.owner = tex;
    g.version = tex->Version();
  }
  if (tex->IsRenderTarget()) {
    // A requested clear is carried out here, when the target is next used, without needing a new
    // version. The caller may be in the middle of a pass, so the framebuffer that was bound is put
    // back. Depth is not cleared.
    if (auto c = tex->TakePendingClear()) {
      GLint bound = 0;
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
      glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
      glClearColor(c->r, c->g, c->b, c->a);
      glClear(GL_COLOR_BUFFER_BIT);
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    }
  }
  return &g;
}

// Falls back to the white pixel for a null texture. An upload in here changes the binding of the
// active texture unit, so choose the unit first and bind the returned id afterwards.
unsigned Renderer::TextureId(const std::shared_ptr<Texture>& texture) {
  GpuTexture* g = UploadTexture(texture);
  return g ? g->texture : white_;
}

// Hands out a cleared vector from a pool that is reused from frame to frame, which keeps the
// memory already reserved. Items store pointers to these vectors, so the container must not move
// its elements as it grows.
std::vector<glm::mat4>& Renderer::FrameMatrices() {
  if (frameMatricesUsed_ == frameMatrices_.size()) frameMatrices_.emplace_back();
  std::vector<glm::mat4>& m = frameMatrices_[frameMatricesUsed_++];
  m.clear();
  return m;
}

// Rebuilds the draw lists for the frame, which all cameras then share. Restarting the matrix pool
// overwrites the matrices of the previous frame, so no item may outlive this call. Inactive or
// disabled components are left out.
void Renderer::Collect() {
  frameMatricesUsed_ = 0;
  opaque_.clear();
  transparent_.clear();
  sprites_.clear();
  particles_.clear();
  lines_.clear();
  for (auto& root : app_.Roots()) {
    root->VisitComponents(false, [&](Component& c) {
      if (!c.IsActiveAndEnabled()) return;
      if (auto* mr = dynamic_cast<MeshRenderer*>(&c)) {
        if (!mr->sharedMesh) return;
        glm::mat4 model = mr->GetTransform().WorldMatrix();
        const std::vector<glm::mat4>* palette = nullptr;
        // Skinning is used when there are bones, no more than kMaxBones, with one bind pose per
        // bone and one bone index per vertex. If a condition fails, the mesh is drawn rigid with
        // its own transform.
        if (auto* skin = dynamic_cast<SkinnedMeshRenderer*>(mr);
            skin && !skin->bones.empty() && skin->bones.size() <= SkinnedMeshRenderer::kMaxBones &&
            skin->bindPoses.size() == skin->bones.size() &&
            mr->sharedMesh->boneIndices.size() == mr->sharedMesh->positions.size()) {
          std::vector<glm::mat4>& m = FrameMatrices();
          // A bind pose takes a vertex from the mesh's space to its bone's, and the bone's world
          // matrix takes it on to the world. A missing bone falls back to the renderer's own
          // transform, which keeps the palette the same length as the bone list.
          for (size_t b = 0; b < skin->bones.size(); ++b)
            m.push_back(skin->bones[b] ? skin->bones[b]->WorldMatrix() * skin->bindPoses[b]
                                       : model);
          palette = &m;
          // The palette already leads to world space; applying the renderer's transform as well
          // would move the mesh twice.
          model = glm::mat4(1);
        }
        for (size_t i = 0; i < mr->sharedMesh->SubmeshCount(); ++i) {
          std::shared_ptr<RenderMaterial> m;
          // Submeshes beyond the last material reuse it: three submeshes with two materials take
          // 0, 1, 1. With no materials, or a null one in that place, the submesh is not drawn.
          if (!mr->sharedMaterials.empty())
            m = mr->sharedMaterials[std::min(i, mr->sharedMaterials.size() - 1)];
          if (!m) continue;
          Item it{mr,      mr->sharedMesh,  m,
                  i,       model,           nullptr,
                  palette, mr->castShadows, mr->receiveShadows};
          (m->transparent ? transparent_ : opaque_).push_back(std::move(it));
        }
      } else if (auto* ir = dynamic_cast<InstancedMeshRenderer*>(&c)) {
        if (!ir->sharedMesh || !ir->material || ir->matrices.empty()) return;
        const glm::mat4 model = ir->GetTransform().WorldMatrix();
        std::vector<glm::mat4>& m = FrameMatrices();
        m.reserve(ir->matrices.size());
        // Instance matrices are relative to the component, so they are brought to world space once
        // here. The items for all submeshes point to this one vector.
        for (const glm::mat4& local : ir->matrices) m.push_back(model * local);
        for (size_t i = 0; i < ir->sharedMesh->SubmeshCount(); ++i) {
          Item it{nullptr, ir->sharedMesh,  ir->material,      i, glm::mat4(1), &m,
                  nullptr, ir->castShadows, ir->receiveShadows};
          (ir->material->transparent ? transparent_ : opaque_).push_back(std::move(it));
        }
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(&c)) {
        if (ps->UsedSlots() > 0) particles_.push_back(ps);
      } else if (auto* sr = dynamic_cast<SpriteRenderer*>(&c)) {
        if (sr->sprite) sprites_.push_back(sr);
      } else if (auto* lr = dynamic_cast<LineRenderer*>(&c)) {
        // A line needs two points for a segment; DrawLines counts on this when it subtracts one
        // from the point count and divides by the result.
        if (lr->positions.size() >= 2) lines_.push_back(lr);
      }
    });
  }
  // Draws queued through Graphics bring their matrices already in world space. The item points
  // straight at the queued ones, so the queue must not change until the cameras have drawn.
  for (const Graphics::MeshDraw& d : Graphics::Of(app_).Meshes()) {
    for (size_t i = 0; i < d.mesh->SubmeshCount(); ++i) {
      Item it{nullptr,     d.mesh,  d.material,    i,   glm::mat4(1),
              &d.matrices, nullptr, d.castShadows, true};
      (d.material->transparent ? transparent_ : opaque_).push_back(std::move(it));
    }
  }
}

// Sets the mesh program's per-surface uniforms, so that program must be in use. Culling is set
// either way, because the previous surface may have left it on or off.
void Renderer::SetMaterial(const RenderMaterial& m, bool receiveShadows) {
  const RenderSettings& rs = GetRenderSettings(app_);
  Uniform(mesh_.Loc("u_color"), m.color);
  // Unit 0 is selected before TextureId, since an upload binds to the active unit and would
  // otherwise replace the shadow map on unit 1.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m.texture ? TextureId(m.texture) : white_);
  UniformI(mesh_.Loc("u_hasTexture"), m.texture ? 1 : 0);
  UniformI(mesh_.Loc("u_lit"), m.lit ? 1 : 0);
  // Scale goes in x and y, offset in z and w.
  Uniform(mesh_.Loc("u_uvST"), glm::vec4(m.textureScale, m.textureOffset));
  // Four conditions must hold: this camera's shadow map was drawn, the material is lit, the
  // material accepts shadows, and so does the renderer that uses it.
  UniformI(mesh_.Loc("u_shadows"), shadowReady_ && m.lit && m.receiveShadows && receiveShadows);
  UniformI(mesh_.Loc("u_fog"), rs.fog && m.useFog ? 1 : 0);
  if (m.doubleSided)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
}

// Draws one submesh, uploading its mesh first if that is needed. The program passed in must
// already be in use. The depth pass skips the material and the normal matrix, because it stores
// nothing but depth; both passes share the instancing and skinning setup.
void Renderer::DrawItem(Program& p, const Item& item, bool depthOnly) {
  GpuMesh* g = Upload(item.mesh);
  if (!g) return;
  Submesh sm = item.mesh->GetSubmesh(item.submesh);
  if (sm.indexCount == 0) return;
  if (!depthOnly) SetMaterial(*item.material, item.receiveShadows);
  glBindVertexArray(g->vao);
  // A disabled attribute takes its value from the context, not from the vertex array, so bone 0 is
  // set again before drawing a mesh that has no bone buffer.
  if (g->boneVbo == 0) glVertexAttrib1f(8, 0.0f);
  UniformI(p.Loc("u_skinned"), item.bones ? 1 : 0);
  // Sends the whole palette in one call, as the matrices lie side by side in the vector. Collect
  // makes sure that it is not empty and not longer than kMaxBones.
  if (item.bones)
    glUniformMatrix4fv(p.Loc("u_bones"), static_cast<GLsizei>(item.bones->size()), GL_FALSE,
                       glm::value_ptr(item.bones->front()));
  // GL wants a byte offset into the index buffer, at 4 bytes an index: a submesh starting at index
  // 36 starts at byte 144.
  const void* offset = reinterpret_cast<const void*>(static_cast<size_t>(sm.firstIndex) * 4);
  if (item.instances) {
    UniformI(p.Loc("u_instanced"), 1);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(item.instances->size() * sizeof(glm::mat4)),
                 item.instances->data(), GL_STREAM_DRAW);
    // A matrix attribute is passed as four vec4 columns, in locations 4 to 7 at bytes 0, 16, 32
    // and 48. A divisor of 1 moves to the next matrix per instance, not per vertex.
    for (GLuint i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(4 + i);
      glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                            reinterpret_cast<void*>(sizeof(glm::vec4) * i));
      glVertexAttribDivisor(4 + i, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                            offset, static_cast<GLsizei>(item.instances->size()));
    // Undone after the draw, because these settings are stored in the mesh's own vertex array.
    // Left on, a later plain draw of the same mesh would still read from the instance buffer.
    for (GLuint i = 0; i < 4; ++i) {
      glVertexAttribDivisor(4 + i, 0);
      glDisableVertexAttribArray(4 + i);
    }
    // 36 indices drawn for 10 instances count as 120 triangles.
    stats_.triangles +=
        static_cast<int64_t>(sm.indexCount / 3) * static_cast<int64_t>(item.instances->size());
  } else {
    UniformI(p.Loc("u_instanced"), 0);
    Uniform(p.Loc("u_model"), item.model);
    if (!depthOnly) {
      // The inverse transpose keeps normals perpendicular to the surface when the model is scaled
      // unevenly; the model matrix itself would tilt them.
      const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
      glUniformMatrix3fv(p.Loc("u_normalMatrix"), 1, GL_FALSE, glm::value_ptr(normal));
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT, offset);
    stats_.triangles += sm.indexCount / 3;
  }
  ++stats_.drawCalls;
  glBindVertexArray(0);
}

// Draws the opaque shadow casters as seen from the light and keeps the matrix the mesh shader
// needs to look them up. Transparent items cast no shadow. Returns false when the framebuffer
// cannot be used; the stored size then stays as it was, so a later call tries again. Leaves its
// own framebuffer and viewport set, which the caller must replace.
bool Renderer::RenderShadowMap(Camera& camera, Light& light) {
  const RenderSettings& rs = GetRenderSettings(app_);
  int size = std::clamp(rs.mainLightShadowResolution, 256, 4096);
  // Storage is made again just when the clamped resolution changes, so a setting of 100 and one of
  // 200 both use the same 256-pixel map.
  if (size != shadowSize_) {
    if (!shadowTexture_) glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // There is no colour attachment, so drawing and reading colour are turned off; some GL
    // versions call the framebuffer incomplete otherwise. The setting belongs to this framebuffer
    // and does not affect others.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      LogError("Renderer: the shadow map is not complete");
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return false;
    }
    shadowSize_ = size;
  }
  // One square covering the camera's view out to the shadow distance.
  float dist = std::max(rs.shadowDistance, 0.5f);
  const Transform& ct = camera.GetTransform();
  glm::vec3 fwd = ct.Forward();
  // The square is centred halfway to the shadow distance.
  glm::vec3 center = ct.Position() + fwd * (dist * 0.5f);
  float radius;
  if (camera.orthographic) {
    radius = std::max(camera.orthographicSize * std::max(camera.Aspect(), 1.0f), dist * 0.5f);
  } else {
    // t is half the view's height at distance 1, and the aspect widens it for wide views. The
    // radius is the hypotenuse of half the distance and that far extent. For distance 50, 60
    // degrees and 16:9, the extent is about 51.3 and the radius about 57.1.
    float t = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    float far = dist * t * std::max(camera.Aspect(), 1.0f);
    radius = std::sqrt(dist * dist * 0.25f + far * far);
  }
  glm::vec3 dir = light.Direction();
  // lookAt needs an up vector that is not parallel to the view. For a light shining nearly
  // straight down or up, the y axis would give a degenerate matrix, so z is used.
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // The eye stands two radii back from the centre and the projection below reaches four radii
  // deep, so the centre lies in the middle of the depth range. Casters between the light and the
  // visible area are caught too.
  glm::mat4 view = glm::lookAtLH(center - dir * radius * 2.0f, center, up);
  // Snap to whole texels so the shadow edges do not crawl as the camera moves.
  float texel = 2 * radius / static_cast<float>(shadowSize_);
  glm::vec4 origin = view * glm::vec4(0, 0, 0, 1);
  // Measures where the world origin falls in light space and shifts the view so that it lands on a
  // texel border. With a texel of 0.5 and an origin at x 1.3, the snapped value is 1.0 and the
  // view moves by -0.3.
  glm::vec2 snapped = glm::floor(glm::vec2(origin) / texel) * texel;
  view = glm::translate(glm::mat4(1), glm::vec3(snapped - glm::vec2(origin), 0)) * view;
  glm::mat4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.01f, radius * 4.0f);
  lightViewProj_ = proj * view;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  // glClear obeys the depth mask, so writing has to be on before the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // Pushes the stored depths slightly away from the light, so surfaces do not shadow themselves in
  // stripes. Turned off again after the loop, or the camera's own depths would be shifted as well.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  // Both sides of a triangle are drawn, so open or thin meshes cast shadows whichever way they
  // face the light.
  glDisable(GL_CULL_FACE);
  glUseProgram(depth_.id);
  Uniform(depth_.Loc("u_lightViewProj"), lightViewProj_);
  for (const Item& it : opaque_)
    if (it.castShadows) DrawItem(depth_, it, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  return true;
}

// Draws temporary geometry with the mesh program, which must be in use with its material and
// u_model already set. Instancing and skinning are switched off here because the last DrawItem may
// have left them on. Normals are passed through unchanged.
void Renderer::DrawStream(const std::vector<StreamVertex>& vertices,
                          const std::vector<uint32_t>& indices) {
  if (indices.empty()) return;
  glBindVertexArray(stream_.vao);
  glBindBuffer(GL_ARRAY_BUFFER, stream_.vbo);
  // New storage for each call lets the driver keep the old data for draws still in progress, so
  // there is no wait.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(StreamVertex)),
               vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
               GL_STREAM_DRAW);
  UniformI(mesh_.Loc("u_instanced"), 0);
  UniformI(mesh_.Loc("u_skinned"), 0);
  glVertexAttrib1f(8, 0.0f);
  const glm::mat3 identity(1);
  glUniformMatrix3fv(mesh_.Loc("u_normalMatrix"), 1, GL_FALSE, glm::value_ptr(identity));
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
  ++stats_.drawCalls;
  stats_.triangles += static_cast<int64_t>(indices.size() / 3);
  glBindVertexArray(0);
}

// Draws each sprite as a quad of its own, unlit and visible from both sides. Depth writes are
// already off at this point, so the drawing order decides which sprite covers which.
void Renderer::DrawSprites(Camera& camera) {
  if (sprites_.empty()) return;
  glm::vec3 camPos = camera.GetTransform().Position();
  std::vector<const SpriteRenderer*> order = sprites_;
  std::stable_sort(order.begin(), order.end(),
                   [&](const SpriteRenderer* a, const SpriteRenderer* b) {
                     // The sorting order wins over distance: a sprite of order 1 is drawn after
                     // one of order 0 even when it is farther away. Within one order the far ones
                     // come first, and the stable sort keeps collection order for ties.
                     if (a->sortingOrder != b->sortingOrder)
                       return a->sortingOrder < b->sortingOrder;
                     return glm::distance(a->GetTransform().Position(), camPos) >
                            glm::distance(b->GetTransform().Position(), camPos);
                   });
  glDisable(GL_CULL_FACE);
  for (const SpriteRenderer* s : order) {
    glm::vec2 h = s->WorldSize() * 0.5f;
    glm::vec4 uv = s->sprite->uvRect;
    // uvRect holds a corner in x and y and a size in z and w: (0.25, 0, 0.5, 1) runs u from 0.25
    // to 0.75. A flip just swaps the two ends, so the quad's corners and winding stay as they are.
    float u0 = uv.x, u1 = uv.x + uv.z, v0 = uv.y, v1 = uv.y + uv.w;
    if (s->flipX) std::swap(u0, u1);
    if (s->flipY) std::swap(v0, v1);
    glm::vec3 n(0, 0, -1);
    std::vector<StreamVertex> v = {{{-h.x, -h.y, 0}, n, {u0, v0}, glm::vec4(1)},
                                   {{h.x, -h.y, 0}, n, {u1, v0}, glm::vec4(1)},
                                   {{h.x, h.y, 0}, n, {u1, v1}, glm::vec4(1)},
                                   {{-h.x, h.y, 0}, n, {u0, v1}, glm::vec4(1)}};
    RenderMaterial m;
    m.color = s->color;
    m.texture = s->sprite->texture;
    m.lit = false;
    m.doubleSided = true;
    SetMaterial(m, false);
    Uniform(mesh_.Loc("u_model"), s->GetTransform().WorldMatrix());
    DrawStream(v, {0, 1, 2, 0, 2, 3});
  }
}

// Turns the line components and the queued Graphics lines into flat strips facing the camera. They
// are all gathered in world space into one batch, so a single draw call covers them.
void Renderer::DrawLines(Camera& camera) {
  std::vector<StreamVertex> v;
  std::vector<uint32_t> idx;
  glm::vec3 camPos = camera.GetTransform().Position();
  glm::vec3 camFwd = camera.GetTransform().Forward();
  // Adds one segment as four corners and two triangles. The strip is widened along the direction
  // perpendicular to both the line and the view, so it shows its full width. Segments without
  // length, or pointing straight at the camera, have no such direction and are skipped before
  // normalize could divide by zero.
  auto segment = [&](glm::vec3 a, glm::vec3 b, float wa, float wb, glm::vec4 ca, glm::vec4 cb) {
    glm::vec3 d = b - a;
    if (glm::dot(d, d) < 1e-12f) return;
    // An orthographic camera sees along parallel rays, so one direction fits the whole scene; a
    // perspective one needs the direction from the segment's middle.
    glm::vec3 toCam = camera.orthographic ? -camFwd : camPos - (a + b) * 0.5f;
    glm::vec3 side = glm::cross(glm::normalize(d), toCam);
    if (glm::dot(side, side) < 1e-12f) return;
    side = glm::normalize(side);
    // Taken before the corners are added, so the six indices refer to this segment's own vertices
    // in the shared array.
    auto base = static_cast<uint32_t>(v.size());
    glm::vec3 n = glm::normalize(toCam);
    v.push_back({a - side * wa * 0.5f, n, {0, 0}, ca});
    v.push_back({a + side * wa * 0.5f, n, {0, 1}, ca});
    v.push_back({b + side * wb * 0.5f, n, {1, 1}, cb});
    v.push_back({b - side * wb * 0.5f, n, {1, 0}, cb});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + i);
  };
  for (const LineRenderer* l : lines_) {
    glm::mat4 m = l->useWorldSpace ? glm::mat4(1) : l->GetTransform().WorldMatrix();
    size_t n = l->positions.size();
    // A loop has one more segment, from the last point back to the first: four points give four
    // segments when closed and three when open. The modulo below does the wrapping.
    size_t segs = l->loop ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
      // Width and colour run along the line by segment number, not by length: the second of four
      // segments goes from 0.25 to 0.5 however long it is.
      float t0 = static_cast<float>(i) / static_cast<float>(segs);
      float t1 = static_cast<float>(i + 1) / static_cast<float>(segs);
      glm::vec3 a(m * glm::vec4(l->positions[i], 1));
      glm::vec3 b(m * glm::vec4(l->positions[(i + 1) % n], 1));
      segment(a, b, l->startWidth + (l->endWidth - l->startWidth) * t0,
              l->startWidth + (l->endWidth - l->startWidth) * t1,
              l->startColor + (l->endColor - l->startColor) * t0,
              l->startColor + (l->endColor - l->startColor) * t1);
    }
  }
  for (const Graphics::LineDraw& d : Graphics::Of(app_).Lines())
    segment(d.a, d.b, d.width, d.width, d.color, d.color);
  if (idx.empty()) return;
  RenderMaterial m;
  m.lit = false;
  m.doubleSided = true;
  SetMaterial(m, false);
  // The corners are in world space already, so the model matrix is identity.
  Uniform(mesh_.Loc("u_model"), glm::mat4(1));
  DrawStream(v, idx);
}

// Draws each particle system as one instanced call, a small quad repeated for every used slot.
// Time, gravity and drag go in as uniforms, and the particle buffer is sent again just when the
// system's version changes. Ends by restoring the blending and program that sprites and lines
// expect.
void Renderer::DrawParticles(Camera& camera) {
  if (particles_.empty()) return;
  const RenderSettings& rs = GetRenderSettings(app_);
  // Two triangles forming a unit square around the origin, made on first use and shared by all
  // systems.
  if (!quadVbo_) {
    const float quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f,  0.5f,
                          -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};
    glGenBuffers(1, &quadVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  }
  const glm::mat4 view = camera.ViewMatrix();
  // The first two rows of the view matrix are the camera's right and up axes in world space. glm
  // indexes columns first, so a row is gathered across three columns.
  const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
  const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
  glUseProgram(particle_.id);
  Uniform(particle_.Loc("u_viewProj"), camera.ViewProjection());
  Uniform(particle_.Loc("u_camRight"), right);
  Uniform(particle_.Loc("u_camUp"), up);
  Uniform(particle_.Loc("u_cameraPos"), camera.GetTransform().Position());
  UniformI(particle_.Loc("u_texture"), 0);
  Uniform(particle_.Loc("u_fogColor"), glm::vec3(rs.fogColor));
  Uniform(particle_.Loc("u_fogStart"), rs.fogStartDistance);
  Uniform(particle_.Loc("u_fogEnd"), rs.fogEndDistance);
  UniformI(particle_.Loc("u_fog"), rs.fog ? 1 : 0);
  glDisable(GL_CULL_FACE);
  // Particles are hidden by solid surfaces but write no depth, so they do not cut holes into one
  // another.
  glDepthMask(GL_FALSE);
  for (const ParticleSystem* ps : particles_) {
    GpuParticles& g = particleBuffers_[ps->GetInstanceID()];
    // Purge uses this to find systems that have stopped being drawn.
    g.lastFrame = frames_;
    const auto& ring = ps->Particles();
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glBindVertexArray(g.vao);
      // Attribute 0 reads the shared quad per vertex. Attributes 1 to 5 read five vec4s per
      // particle, at bytes 0 to 64, from the system's own buffer. Each pointer keeps the buffer
      // bound when it is set, so the order of the binds matters.
      glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(1 + i);
        glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(GpuParticle),
                              reinterpret_cast<void*>(sizeof(glm::vec4) * i));
        glVertexAttribDivisor(1 + i, 1);
      }
      // Any value other than the current version will do; it forces the first upload right below.
      g.version = ps->Version() + 1;
    }
    glBindVertexArray(g.vao);
    if (g.version != ps->Version()) {
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      const auto bytes = static_cast<GLsizeiptr>(ring.size() * sizeof(GpuParticle));
      // Storage is allocated again when the ring changes size. Otherwise the contents are
      // overwritten in place.
      if (g.capacity != ring.size()) {
        glBufferData(GL_ARRAY_BUFFER, bytes, ring.data(), GL_DYNAMIC_DRAW);
        g.capacity = ring.size();
      } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, ring.data());
      }
      g.version = ps->Version();
    }
    const bool local = ps->space == ParticleSpace::Local;
    // Particles in local space follow their system's transform; the others were stored in world
    // space and need no matrix.
    Uniform(particle_.Loc("u_model"), local ? ps->GetTransform().WorldMatrix() : glm::mat4(1));
    Uniform(particle_.Loc("u_time"), ps->Clock());
    // A modifier of 0.5 gives a downward pull of 4.905, and a negative one makes particles rise.
    Uniform(particle_.Loc("u_gravity"), glm::vec3(0, -9.81f * ps->gravityModifier, 0));
    Uniform(particle_.Loc("u_drag"), std::max(ps->drag, 0.0f));
    UniformI(particle_.Loc("u_mode"), static_cast<int>(ps->renderMode));
    Uniform(particle_.Loc("u_stretch"), ps->stretch);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, ps->texture ? TextureId(ps->texture) : white_);
    UniformI(particle_.Loc("u_hasTexture"), ps->texture ? 1 : 0);
    // Additive blending adds to what is there without darkening it, so the order of the particles
    // does not matter for colour.
    if (ps->additive)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, ps->UsedSlots());
    ++stats_.drawCalls;
    stats_.triangles += 2 * ps->UsedSlots();
  }
  glBindVertexArray(0);
  // The last system may have left additive blending on, and SetMaterial writes to the mesh
  // program, so both are put back for the sprites and lines that follow.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(mesh_.id);
}

// Draws one canvas with a matrix that leads from canvas space to clip space. Whether the scene can
// cover it depends on the depth test, which the caller sets. All vertices are sent once, and the
// batches then draw ranges of them in list order, so later elements cover earlier ones. Leaves the
// UI program in use and blending on.
void Renderer::DrawUi(const ui::CanvasDrawList& list, const glm::mat4& matrix) {
  if (list.indices.empty()) return;
  glUseProgram(ui_.id);
  Uniform(ui_.Loc("u_matrix"), matrix);
  UniformI(ui_.Loc("u_texture"), 0);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(uiStream_.vao);
  glBindBuffer(GL_ARRAY_BUFFER, uiStream_.vbo);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(list.vertices.size() * sizeof(ui::UiVertex)),
               list.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiStream_.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * 4),
               list.indices.data(), GL_STREAM_DRAW);
  for (const ui::UiBatch& b : list.batches) {
    if (b.indexCount == 0) continue;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, b.texture ? TextureId(b.texture) : white_);
    UniformI(ui_.Loc("u_clipOn"), b.clipped ? 1 : 0);
    if (b.clipped) {
      // The clip rectangle is passed as its two corners, minimum in x and y and maximum in z and
      // w. Without clipping the old values stay in the program, and u_clipOn tells it to ignore
      // them.
      Uniform(ui_.Loc("u_clip"), glm::vec4(b.clipRect.Min(), b.clipRect.Max()));
      Uniform(ui_.Loc("u_clipRadius"), b.clipRadius);
    }
    glBindVertexArray(uiStream_.vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<size_t>(b.firstIndex) * 4));
    ++stats_.drawCalls;
    ++stats_.uiBatches;
    stats_.triangles += b.indexCount / 3;
  }
  glBindVertexArray(0);
}

// Draws the scene for one camera, into its target texture if it has one and otherwise into the
// framebuffer given. The order of the steps matters: the shadow map first, since it takes over
// framebuffer and viewport, then opaque surfaces that fill the depth buffer, then everything
// blended against them. Ends with depth writes on and blending off for the next camera.
void Renderer::RenderCamera(Camera& camera, unsigned screenFbo, float scale) {
  ++stats_.cameras;
  const RenderSettings& rs = GetRenderSettings(app_);
  Light* light = Light::Main(app_);
  // Cleared for each camera, so a map drawn for another view is not used for this one.
  shadowReady_ = false;
  if (light && light->shadows != LightShadows::None && rs.mainLightCastShadows &&
      camera.renderShadows && !opaque_.empty())
    shadowReady_ = RenderShadowMap(camera, *light);

  GLuint fbo = screenFbo;
  if (camera.targetTexture) {
    // Done before the bind below, because creating a target leaves framebuffer 0 bound.
    GpuTexture* g = UploadTexture(camera.targetTexture);
    if (!g || !g->fbo) return;
    fbo = g->fbo;
    // The render scale belongs to the shared screen target; a texture is drawn at its own size.
    scale = 1;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glm::vec2 off = camera.PixelOffset(), size = camera.PixelSize();
  GLint x = static_cast<GLint>(std::lround(off.x * scale));
  GLint y = static_cast<GLint>(std::lround(off.y * scale));
  // Kept at one pixel or more, so a tiny view at a small scale still has a valid viewport. A width
  // of 801 at scale 0.5 rounds to 401.
  GLsizei w = std::max(1, static_cast<GLsizei>(std::lround(size.x * scale)));
  GLsizei h = std::max(1, static_cast<GLsizei>(std::lround(size.y * scale)));
  glViewport(x, y, w, h);
  // glClear ignores the viewport but obeys the scissor. Without it, a camera that covers part of
  // the screen would wipe what other cameras drew beside it.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  glDepthMask(GL_TRUE);
  // Clearing depth alone lets this camera draw over the picture of an earlier one. With other
  // flags both colour and depth are kept.
  if (camera.clearFlags == CameraClearFlags::SolidColor) {
    const glm::vec4& c = camera.backgroundColor;
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (camera.clearFlags == CameraClearFlags::Depth) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);

  const glm::mat4 viewProj = camera.ViewProjection();
  const glm::vec3 camPos = camera.GetTransform().Position();
  glUseProgram(mesh_.id);
  Uniform(mesh_.Loc("u_viewProj"), viewProj);
  Uniform(mesh_.Loc("u_lightViewProj"), lightViewProj_);
  UniformI(mesh_.Loc("u_texture"), 0);
  UniformI(mesh_.Loc("u_shadowMap"), 1);
  // The shadow map lives on unit 1 for the whole pass, with the white pixel in its place when
  // there is none. Unit 0 is made active again for the material textures.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowReady_ ? shadowTexture_ : white_);
  glActiveTexture(GL_TEXTURE0);
  // Size of one shadow pixel in texture coordinates. The max avoids dividing by zero before a
  // shadow map has been made.
  Uniform(mesh_.Loc("u_shadowTexel"),
          glm::vec2(1.0f / static_cast<float>(std::max(shadowSize_, 1))));
  UniformI(mesh_.Loc("u_softShadows"),
           light && light->shadows == LightShadows::Soft && rs.softShadows);
  Uniform(mesh_.Loc("u_shadowStrength"),
          light ? std::clamp(light->shadowStrength, 0.0f, 1.0f) : 0.0f);
  glm::vec3 lightDir = light ? light->Direction() : glm::vec3(0, -1, 0);
  // Without a main light the colour is black, so lit surfaces are left with the ambient light.
  glm::vec3 lightColor = light ? glm::vec3(light->color) * light->intensity : glm::vec3(0);
  Uniform(mesh_.Loc("u_lightDir"), lightDir);
  Uniform(mesh_.Loc("u_lightColor"), lightColor);
  Uniform(mesh_.Loc("u_ambient"), glm::vec3(rs.ambientLight));
  Uniform(mesh_.Loc("u_fogColor"), glm::vec3(rs.fogColor));
  Uniform(mesh_.Loc("u_fogStart"), rs.fogStartDistance);
  Uniform(mesh_.Loc("u_fogEnd"), rs.fogEndDistance);
  Uniform(mesh_.Loc("u_cameraPos"), camPos);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // With z pointing into the screen, the corner order described in Mesh looks clockwise from the
  // front. Corners (0,0), (0,1), (1,0) give a cross product along -z, towards the viewer, and run
  // clockwise on screen.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  for (const Item& it : opaque_) DrawItem(mesh_, it, false);

  // Blended surfaces back to front, then sprites and lines.
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Blended surfaces are still tested against the opaque depth but write none, so a near one does
  // not keep later ones behind it from being drawn.
  glDepthMask(GL_FALSE);
  // Pointers are sorted, not the items, so the shared list keeps its order for the next camera.
  std::vector<const Item*> blended;
  for (const Item& it : transparent_) blended.push_back(&it);
  std::stable_sort(blended.begin(), blended.end(), [&](const Item* a, const Item* b) {
    // The fourth column of the model matrix is its translation, so the distance is taken to the
    // item's origin and not to its nearest point.
    return glm::distance(glm::vec3(a->model[3]), camPos) >
           glm::distance(glm::vec3(b->model[3]), camPos);
  });
  for (const Item* it : blended) DrawItem(mesh_, *it, false);
  DrawParticles(camera);
  DrawSprites(camera);
  DrawLines(camera);

  // World-space canvases in the scene, then this camera's screen canvases.
  for (const ui::CanvasDrawList& list : uiLists_)
    if (list.mode == ui::RenderMode::WorldSpace) DrawUi(list, viewProj * list.root);
  // Canvases in the world were tested against the scene; the camera's own ones must cover it, so
  // the test ends here.
  glDisable(GL_DEPTH_TEST);
  // Maps the camera's pixel rectangle, without the render scale, onto the whole viewport. Canvases
  // therefore keep their layout at any scale. The wide depth range keeps elements that are moved
  // or tilted in z from being clipped.
  glm::mat4 screen =
      glm::orthoLH_NO(off.x, off.x + size.x, off.y, off.y + size.y, -100000.0f, 100000.0f);
  for (const ui::CanvasDrawList& list : uiLists_)
    if (list.mode == ui::RenderMode::ScreenSpaceCamera && list.camera == &camera)
      DrawUi(list, screen * list.root);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Binds and clears an offscreen target of the given size, making its storage again when the size
// changes. On failure it returns false with framebuffer 0 bound, and the caller draws at full
// size. The zeroed size makes the next frame try again.
bool Renderer::PrepareScaledTarget(int width, int height) {
  if (scaledFbo_ && width == scaledWidth_ && height == scaledHeight_) {
    glBindFramebuffer(GL_FRAMEBUFFER, scaledFbo_);
  } else {
    if (!scaledFbo_) glGenFramebuffers(1, &scaledFbo_);
    if (!scaledColor_) glGenTextures(1, &scaledColor_);
    if (!scaledDepth_) glGenRenderbuffers(1, &scaledDepth_);
    glBindTexture(GL_TEXTURE_2D, scaledColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, scaledDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, scaledFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaledColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scaledDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // RenderFrame uses the same flag, so a fault that lasts is logged once and not on every
      // frame.
      if (!reportedError_) LogError("Renderer: the render-scale target is not complete");
      reportedError_ = true;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      scaledWidth_ = scaledHeight_ = 0;
      return false;
    }
    // Stored after the completeness check, so a broken target never counts as ready.
    scaledWidth_ = width;
    scaledHeight_ = height;
  }
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return true;
}

// Frees GL copies that are no longer needed. Meshes and textures go once their weak owner has
// expired. Particle buffers have no owner to ask, so they go by age; a system that reappears
// simply gets a new one.
void Renderer::Purge() {
  for (auto it = particleBuffers_.begin(); it != particleBuffers_.end();) {
    // The test runs every 120 frames and needs an age above 120. A system last drawn at frame 0
    // has age 120 at the first purge and stays, then goes at frame 240.
    if (frames_ - it->second.lastFrame > 120) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      it = particleBuffers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.owner.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      if (it->second.boneVbo) glDeleteBuffers(1, &it->second.boneVbo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.owner.expired()) {
      glDeleteTextures(1, &it->second.texture);
      if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
      if (it->second.depth) glDeleteRenderbuffers(1, &it->second.depth);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Draws a whole frame to the window. Canvases are updated and turned into draw lists, and the
// scene is collected, before any camera draws, since all cameras read those lists. If the shaders
// failed to build, the window is just cleared to black.
void Renderer::RenderFrame(int width, int height) {
  stats_ = {};
  App::Scope scope(app_);
  width = std::max(width, 1);
  height = std::max(height, 1);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!ok_) return;

  ui::UiSystem& uis = ui::UiSystem::Of(app_);
  uis.UpdateCanvases();
  ui::BuildDrawLists(uis, uiLists_);
  Collect();

  // The render scale: screen cameras draw into a target of scaled size, blitted up (or down)
  // to the screen before the overlay canvases.
  std::vector<Camera*> cameras = Camera::AllCameras(app_);
  float scale = GetRenderSettings(app_).renderScale;
  // The finite check comes first, because clamp would let a NaN through. Usable scales run from
  // 0.1 to 2.
  scale = std::isfinite(scale) ? std::clamp(scale, 0.1f, 2.0f) : 1.0f;
  // The scaled target is needed just when some camera draws to the screen, and when the scale
  // really differs from 1; otherwise the extra copy is avoided.
  bool toScreen = std::any_of(cameras.begin(), cameras.end(),
                              [](const Camera* c) { return !c->targetTexture; });
  bool scaled = toScreen && std::abs(scale - 1.0f) > 1e-3f;
  if (scaled) {
    // A 1280x720 window at scale 0.5 is drawn at 640x360. If the target cannot be made, scaled
    // turns false and the cameras below draw straight to the window at scale 1.
    scaled = PrepareScaledTarget(std::max(1, static_cast<int>(std::lround(width * scale))),
                                 std::max(1, static_cast<int>(std::lround(height * scale))));
  }
  stats_.sceneWidth = scaled ? scaledWidth_ : width;
  stats_.sceneHeight = scaled ? scaledHeight_ : height;
  for (Camera* cam : cameras) RenderCamera(*cam, scaled ? scaledFbo_ : 0, scaled ? scale : 1.0f);
  if (scaled) {
    // Stretches the finished picture over the window. Depth is not copied, as the overlay canvases
    // are drawn without a depth test. They come after the copy and so stay sharp at any render
    // scale.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scaledFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, scaledWidth_, scaledHeight_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glm::mat4 screen = glm::orthoLH_NO(0.0f, static_cast<float>(width), 0.0f,
                                     static_cast<float>(height), -100000.0f, 100000.0f);
  for (const ui::CanvasDrawList& list : uiLists_) {
    // A camera canvas that has no camera is drawn here as an overlay, since RenderCamera draws
    // just those that name the camera at hand.
    bool overlay = list.mode == ui::RenderMode::ScreenSpaceOverlay ||
                   (list.mode == ui::RenderMode::ScreenSpaceCamera && !list.camera);
    if (overlay) DrawUi(list, screen * list.root);
  }
  glDisable(GL_BLEND);

  // Counted after drawing, so particle buffers used in this frame carry the number before the
  // increase.
  if (++frames_ % 120 == 0) Purge();
  // GL keeps an error until it is asked for, so this may come from any call since the last check,
  // not just from the last draw.
  GLenum err = glGetError();
  if (err != GL_NO_ERROR && !reportedError_) {
    reportedError_ = true;
    LogWarning("Renderer: GL error " + std::to_string(err));
  }
}

// Reads the window's framebuffer back as an image. An empty size returns at once without touching
// GL. In a double-buffered window, call it after RenderFrame and before the swap, as the back
// buffer is undefined after that.
Image Renderer::ReadPixels(int width, int height) const {
  Image img(width, height);
  if (img.Empty()) return img;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> raw(img.pixels.size());
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  const size_t row = static_cast<size_t>(width) * 4;
  // GL returns the bottom row first and Image starts at the top, so rows are copied in reverse:
  // with a height of 3, raw row 0 becomes row 2.
  for (int y = 0; y < height; ++y)
    std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(row) * y, row,
                img.pixels.begin() + static_cast<std::ptrdiff_t>(row) * (height - 1 - y));
  return img;
}

}  // namespace engine
