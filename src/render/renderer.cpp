#include "render/renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "render/draw_list.h"
#include "render/gl_program.h"
#include "render/merged_batches.h"
#include "render/render_error.h"
#include "render/shaders.h"
#include "render/shape_buffers.h"
#include "render/texture_cache.h"
#include "scene/camera.h"

namespace zelmor {

namespace {

static_assert(sizeof(InstanceData) == 112, "instance attributes are laid out as 7 vec4");
static_assert(sizeof(LineVertex) == 28, "line vertices are a vec3 and a vec4");

// Shapes and pictures unused for this many frames are released (the perspective view redraws
// many times a second; the other views draw the same world).
constexpr std::uint64_t kKeepFrames = 600;

constexpr GLuint kPosition = 0, kNormal = 1, kModel = 2, kDiffuse = 6, kAmbient = 7, kEmission = 8;

const void* Offset(std::size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

struct SurfaceProgram {
  GlProgram program;
  GLint viewProjection, view, eye, sceneAmbient, lightCount, lightPosition, lightDiffuse,
      lightAmbient, fogOn, fog, fogColor, blended;
  GLint texture = -1, textureMode = -1, spherical = -1, shapeCenter = -1, shapeHalf = -1;

  explicit SurfaceProgram(bool textured)
      : program(textured ? "textured surface" : "surface", shaders::SurfaceVertex(textured),
                shaders::SurfaceFragment(textured)) {
    viewProjection = program.Uniform("uViewProjection");
    view = program.Uniform("uView");
    eye = program.Uniform("uEye");
    sceneAmbient = program.Uniform("uSceneAmbient");
    lightCount = program.Uniform("uLightCount");
    lightPosition = program.Uniform("uLightPosition");
    lightDiffuse = program.Uniform("uLightDiffuse");
    lightAmbient = program.Uniform("uLightAmbient");
    fogOn = program.Uniform("uFogOn");
    fog = program.Uniform("uFog");
    fogColor = program.Uniform("uFogColor");
    blended = program.Uniform("uBlended");
    if (textured) {
      texture = program.Uniform("uTexture");
      textureMode = program.Uniform("uTextureMode");
      spherical = program.Uniform("uSpherical");
      shapeCenter = program.Uniform("uShapeCenter");
      shapeHalf = program.Uniform("uShapeHalf");
    }
  }
};

struct LineProgram {
  GlProgram program{"line", shaders::LineVertex(), shaders::LineFragment()};
  GLint viewProjection = program.Uniform("uViewProjection");
  GLint view = program.Uniform("uView");
  GLint fogOn = program.Uniform("uFogOn");
  GLint fog = program.Uniform("uFog");
  GLint fogColor = program.Uniform("uFogColor");
};

// What every program of a frame needs to know.
struct FrameSetup {
  glm::mat4 view, viewProjection;
  glm::vec4 eye;
  glm::vec4 background;
  const RenderOptions* options;
};

void CheckContext() {
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) throw RenderError("no OpenGL context is current");
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33)
    throw RenderError(std::string("the renderer needs OpenGL 3.3 core, the context gives ") +
                      reinterpret_cast<const char*>(version));
}

}  // namespace

struct Renderer::Impl {
  ImageLoader* images = nullptr;
  SurfaceProgram plain{false};
  SurfaceProgram textured{true};
  LineProgram lines;
  GLuint instanceBuffer = 0;
  GLuint lineBuffer = 0;
  std::size_t instanceCapacity = 0;
  ShapeBufferCache shapes;
  MergedBatchCache merged;
  TextureCache textures;
  DrawList list;
  std::vector<GLuint> textureNames;  // per DrawList texture index, this frame
  std::uint64_t frame = 0;
  Statistics last;

  Impl() {
    GLuint names[2];
    glGenBuffers(2, names);
    instanceBuffer = names[0];
    lineBuffer = names[1];
  }
  ~Impl() {
    GLuint names[2] = {instanceBuffer, lineBuffer};
    glDeleteBuffers(2, names);
  }

  void SetCommonUniforms(const SurfaceProgram& p, const FrameSetup& f) const {
    const RenderOptions& o = *f.options;
    glUseProgram(p.program.id());
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(f.viewProjection));
    glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(f.view));
    glUniform4fv(p.eye, 1, glm::value_ptr(f.eye));
    glUniform4fv(p.sceneAmbient, 1, glm::value_ptr(o.sceneAmbient));
    const int count =
        static_cast<int>(std::min<std::size_t>(o.lights.size(), RenderOptions::kMaxLights));
    glUniform1i(p.lightCount, count);
    for (int i = 0; i < count; ++i) {
      const RenderLight& light = o.lights[static_cast<std::size_t>(i)];
      glUniform3fv(p.lightPosition + i, 1, glm::value_ptr(light.position));
      glUniform4fv(p.lightDiffuse + i, 1, glm::value_ptr(light.diffuse));
      glUniform4fv(p.lightAmbient + i, 1, glm::value_ptr(light.ambient));
    }
    SetFog(p.fogOn, p.fog, p.fogColor, f);
    if (p.texture >= 0) glUniform1i(p.texture, 0);
  }

  static void SetFog(GLint on, GLint range, GLint color, const FrameSetup& f) {
    const RenderOptions& o = *f.options;
    glUniform1i(on, o.fog ? 1 : 0);
    glUniform2f(range, o.fogStart, std::max(o.fogEnd, o.fogStart + 1e-3f));
    glUniform4fv(color, 1, glm::value_ptr(f.background));
  }

  static void EnableInstanceArrays(bool on) {
    for (GLuint a = kModel; a <= kEmission; ++a) {
      if (on) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
      } else {
        glDisableVertexAttribArray(a);
      }
    }
  }

  // Draws the batches with the instance buffer holding their instances from firstInstance on.
  std::size_t DrawBatches(const std::vector<SurfaceBatch>& batches, std::size_t firstInstance,
                          bool blendedPass, const FrameSetup& setup) {
    const SurfaceProgram* current = nullptr;
    for (const SurfaceBatch& batch : batches) {
      if (MergedBatchCache::Merges(batch)) {
        if (current != &plain) {
          current = &plain;
          SetCommonUniforms(plain, setup);
          glUniform1i(plain.blended, 0);
        }
        DrawMerged(batch);
        continue;
      }
      const ShapeBufferCache::Buffers& buffers = shapes.Get(batch.mesh, frame);
      const std::size_t first = firstInstance;
      firstInstance += batch.instances.size();
      if (buffers.indexCount == 0) continue;

      GLuint texture =
          batch.key.texture >= 0 ? textureNames[static_cast<std::size_t>(batch.key.texture)] : 0;
      const SurfaceProgram& program = texture ? textured : plain;
      if (current != &program) {
        current = &program;
        SetCommonUniforms(program, setup);
        glUniform1i(program.blended, blendedPass ? 1 : 0);
      }
      if (texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(program.textureMode, static_cast<int>(batch.key.textureMode));
        glUniform1i(program.spherical, batch.key.mapping == TextureMapping::Spherical ? 1 : 0);
        glUniform3fv(program.shapeCenter, 1, glm::value_ptr(buffers.center));
        glUniform3fv(program.shapeHalf, 1, glm::value_ptr(buffers.halfExtents));
      }
      if (blendedPass) {
        if (batch.key.blending == TBlendingMode::bmAdditive)
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }

      glBindBuffer(GL_ARRAY_BUFFER, buffers.vertices);
      glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), Offset(0));
      glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                            Offset(3 * sizeof(float)));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices);
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
      const std::size_t base = first * sizeof(InstanceData);
      for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(kModel + column, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              Offset(base + column * sizeof(glm::vec4)));
      glVertexAttribPointer(kDiffuse, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                            Offset(base + offsetof(InstanceData, diffuse)));
      glVertexAttribPointer(kAmbient, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                            Offset(base + offsetof(InstanceData, ambient)));
      glVertexAttribPointer(kEmission, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                            Offset(base + offsetof(InstanceData, emission)));
      glDrawElementsInstanced(GL_TRIANGLES, buffers.indexCount, GL_UNSIGNED_INT, Offset(0),
                              static_cast<GLsizei>(batch.instances.size()));
      ++last.drawCalls;
    }
    return firstInstance;
  }

  // A merged batch: world vertices with their colours, the model matrix the identity.
  void DrawMerged(const SurfaceBatch& batch) {
    const MergedBatchCache::Buffers& buffers = merged.Get(batch, frame);
    if (buffers.indexCount == 0) return;
    using Vertex = MergedBatchCache::Vertex;
    for (GLuint column = 0; column < 4; ++column) {
      glDisableVertexAttribArray(kModel + column);
      glVertexAttrib4f(kModel + column, column == 0, column == 1, column == 2, column == 3);
    }
    for (GLuint a = kDiffuse; a <= kEmission; ++a) glVertexAttribDivisor(a, 0);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vertices);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          Offset(offsetof(Vertex, position)));
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          Offset(offsetof(Vertex, normal)));
    glVertexAttribPointer(kDiffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          Offset(offsetof(Vertex, diffuse)));
    glVertexAttribPointer(kAmbient, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          Offset(offsetof(Vertex, ambient)));
    glVertexAttribPointer(kEmission, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          Offset(offsetof(Vertex, emission)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices);
    glDrawElements(GL_TRIANGLES, buffers.indexCount, GL_UNSIGNED_INT, Offset(0));
    ++last.drawCalls;
    EnableInstanceArrays(true);
  }

  void DrawLines(const FrameSetup& setup) {
    if (list.lines.empty()) return;
    glUseProgram(lines.program.id());
    glUniformMatrix4fv(lines.viewProjection, 1, GL_FALSE, glm::value_ptr(setup.viewProjection));
    glUniformMatrix4fv(lines.view, 1, GL_FALSE, glm::value_ptr(setup.view));
    SetFog(lines.fogOn, lines.fog, lines.fogColor, setup);
    EnableInstanceArrays(false);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.lines.size() * sizeof(LineVertex)),
                 list.lines.data(), GL_STREAM_DRAW);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), Offset(0));
    glVertexAttribPointer(kNormal, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          Offset(offsetof(LineVertex, color)));
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(list.lines.size()));
    EnableInstanceArrays(true);
  }

  void UploadInstances() {
    std::size_t total = 0;
    for (const auto* batches : {&list.opaque, &list.blended})
      for (const SurfaceBatch& batch : *batches)
        if (!MergedBatchCache::Merges(batch)) total += batch.instances.size();
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // The store is kept and only grows: a fresh one each frame costs page faults in software
    // drivers.
    if (total > instanceCapacity) {
      instanceCapacity = std::max<std::size_t>(total, instanceCapacity * 2);
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(instanceCapacity * sizeof(InstanceData)), nullptr,
                   GL_STREAM_DRAW);
    }
    std::size_t offset = 0;
    for (const auto* batches : {&list.opaque, &list.blended}) {
      for (const SurfaceBatch& batch : *batches) {
        if (MergedBatchCache::Merges(batch)) continue;
        const std::size_t bytes = batch.instances.size() * sizeof(InstanceData);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                        static_cast<GLsizeiptr>(bytes), batch.instances.data());
        offset += bytes;
      }
    }
  }

  void Render(const TGLBaseSceneObject& root, const TGLCamera& camera, int width, int height,
              const RenderOptions& options) {
    ++frame;
    last = Statistics{};
    width = std::max(width, 1);
    height = std::max(height, 1);

    FrameSetup setup;
    setup.view = camera.ViewMatrix();
    setup.viewProjection =
        camera.ProjectionMatrix(static_cast<float>(width), static_cast<float>(height)) * setup.view;
    setup.eye = camera.CameraStyle == TGLCameraStyle::csPerspective
                    ? glm::vec4(camera.AbsolutePosition(), 1)
                    : glm::vec4(glm::vec3(glm::transpose(setup.view)[2]), 0);
    setup.background = ColorFromBgr(options.backgroundColor);
    setup.options = &options;

    list.Collect(root, setup.view, options.showGrid);
    textureNames.clear();
    for (const TextureRequest& request : list.textures)
      textureNames.push_back(textures.Get(request, images, frame));

    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(setup.background.r, setup.background.g, setup.background.b, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Vertex arrays are not shared between contexts: one per frame keeps the renderer usable
    // from every context of its share group.
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kNormal);
    EnableInstanceArrays(true);
    glActiveTexture(GL_TEXTURE0);

    UploadInstances();
    std::size_t next = DrawBatches(list.opaque, 0, false, setup);
    DrawLines(setup);
    if (!list.blended.empty()) {
      // Back to front, without writing depth so overlapping see-through objects all show.
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      DrawBatches(list.blended, next, true, setup);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }

    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);

    last.instances = list.InstanceCount();
    last.lineVertices = list.lines.size();
    for (auto& batch : list.opaque) batch.mesh.reset();
    list.blended.clear();
    shapes.Sweep(frame, kKeepFrames);
    merged.Sweep(frame, kKeepFrames);
    textures.Sweep(frame, kKeepFrames);
  }
};

Renderer::Renderer(ImageLoader* images) {
  CheckContext();
  impl_ = std::make_unique<Impl>();
  impl_->images = images;
}

Renderer::~Renderer() = default;

void Renderer::SetImageLoader(ImageLoader* images) {
  impl_->images = images;
}

void Renderer::Render(const TGLBaseSceneObject& sceneRoot, const TGLCamera& camera, int width,
                      int height, const RenderOptions& options) {
  impl_->Render(sceneRoot, camera, width, height, options);
}

void Renderer::ForgetTextures() {
  impl_->textures.Clear();
}

void Renderer::ReleaseUnused() {
  impl_->shapes.Sweep(impl_->frame, 0);
  impl_->merged.Sweep(impl_->frame, 0);
  impl_->textures.Sweep(impl_->frame, 0);
}

Renderer::Statistics Renderer::Stats() const {
  Statistics s = impl_->last;
  s.shapeBuffers = impl_->shapes.Count();
  s.shapeUploads = impl_->shapes.Uploads();
  s.textures = impl_->textures.Count();
  s.mergedRebuilds = impl_->merged.Rebuilds();
  return s;
}

}  // namespace zelmor
