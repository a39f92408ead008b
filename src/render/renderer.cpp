/*
 * Draws a scene with OpenGL 3.3 core. Each Render collects the scene into a DrawList and resolves
 * its textures. Draw then clears the framebuffer and draws the opaque batches, the lines, and the
 * blended batches with depth writes off. A batch is drawn either by instancing its shape from one
 * instance buffer that holds only the instances passing a frustum test, or, when
 * MergedBatchCache::Merges accepts it, from cached world-space chunks. With merging later, chunks
 * that are not merged yet are drawn by instancing, and each MergeNext call merges one of them. The
 * caches are stamped with the frame number and swept of entries left unused for kKeepFrames
 * frames.
 */
#include "render/renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <epoxy/gl.h>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/draw_list.h"
#include "render/gl_program.h"
#include "render/merged_batches.h"
#include "render/render_error.h"
#include "render/shaders.h"
#include "render/shape_buffers.h"
#include "render/texture_cache.h"
#include "render/view_frustum.h"
#include "scene/camera.h"

namespace zelmor {

namespace {

// The attribute pointers step through InstanceData by its size and read four matrix columns and
// three colours at their offsets: 7 x 16 = 112 bytes.
static_assert(sizeof(InstanceData) == 112, "instance attributes are laid out as 7 vec4");
// DrawLines reads a vec3 position and a vec4 colour: 12 + 16 = 28 bytes.
static_assert(sizeof(LineVertex) == 28, "line vertices are a vec3 and a vec4");

// Shapes and pictures unused for this many frames are released (the perspective view redraws
// many times a second; the other views draw the same world).
constexpr std::uint64_t kKeepFrames = 600;

// The model matrix takes four locations, 2 to 5, one per column, so the colours start at 6.
constexpr GLuint kPosition = 0, kNormal = 1, kModel = 2, kDiffuse = 6, kAmbient = 7, kEmission = 8;

// GL takes byte offsets into the bound buffer as pointers.
const void* Offset(std::size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

// Uniform locations are looked up once per program. The texture-only ones stay -1 in the plain
// program, which SetCommonUniforms tests before setting the sampler.
struct SurfaceProgram {
  GlProgram program;
  GLint viewProjection, view, eye, sceneAmbient, lightCount, lightPosition, lightDiffuse,
      lightAmbient, fogOn, fog, fogColor, blended;
  GLint texture = -1, textureMode = -1, spherical = -1, shapeCenter = -1, shapeHalf = -1;

  SurfaceProgram(bool textured, std::size_t& compiles)
      : program(textured ? "textured surface" : "surface", shaders::SurfaceVertex(textured),
                shaders::SurfaceFragment(textured)) {
    ++compiles;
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
  explicit LineProgram(std::size_t& compiles) { ++compiles; }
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

// glGetString gives null when no context is current. The renderer needs desktop GL, version 33 or
// more as epoxy counts it.
void CheckContext() {
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) throw RenderError("no OpenGL context is current");
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33)
    throw RenderError(std::string("the renderer needs OpenGL 3.3 core, the context gives ") +
                      reinterpret_cast<const char*>(version));
}

// The ways a program is drawn that a driver builds separately: vertex layout and blending.
enum class Layout { Instanced, Merged, Lines };
enum class Blend { Opaque, Alpha, Additive };

// The pictures the warm-up draws with: one of a power-of-two size, one of another.
class WarmUpPictures final : public ImageLoader {
 public:
  static constexpr const char* kSquare = "warm-up square";
  static constexpr const char* kOdd = "warm-up odd";
  // The path only chooses the size: 8 x 8 for kSquare and 5 x 3 for anything else. Every byte is
  // 255, which gives opaque white.
  std::optional<RgbaImage> Load(const std::filesystem::path& path) override {
    const int width = path == kSquare ? 8 : 5, height = path == kSquare ? 8 : 3;
    return RgbaImage{width, height,
                     std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 255)};
  }
};

// Outside the blended pass every batch counts as opaque, whatever its mode. Inside it, every mode
// other than additive counts as alpha.
Blend BlendOf(TBlendingMode mode, bool blendedPass) {
  if (!blendedPass) return Blend::Opaque;
  return mode == TBlendingMode::bmAdditive ? Blend::Additive : Blend::Alpha;
}

}  // namespace

// programCompiles is declared before the three programs, so it is zero when their constructors
// increment it; after construction it is 3.
struct Renderer::Impl {
  ImageLoader* images = nullptr;
  std::size_t programCompiles = 0;
  SurfaceProgram plain{false, programCompiles};
  SurfaceProgram textured{true, programCompiles};
  LineProgram lines{programCompiles};
  // Each combination of program, layout and blending seen so far has one bit here.
  std::uint32_t variantsDrawn = 0;  // one bit per program, layout and blending
  std::size_t variantsBuilt = 0;
  std::size_t uploadsBefore = 0;  // by the warm-up
  std::size_t rebuildsBefore = 0;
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
  bool mergeLater = false;
  bool mergesWaiting = false;
  std::vector<bool> mergePlan;        // per chunk of the merged batches drawn: from instances
  std::vector<InstanceData> visible;  // this frame's instance buffer
  std::vector<std::size_t> instancedCounts;  // per instanced draw, in drawing order
  std::size_t nextCount = 0;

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

  // p is 0 for plain, 1 for textured and 2 for lines, and the bit is (p x 3 + layout) x 3 + blend.
  // A textured, instanced, additive draw is (1 x 3 + 0) x 3 + 2 = 11; the largest value, 26, fits
  // in 32 bits. variantsBuilt counts only the first draw of each combination.
  void NoteVariant(const SurfaceProgram* program, Layout layout, Blend blend) {
    const int p = program == &textured ? 1 : program == &plain ? 0 : 2;
    const std::uint32_t bit =
        1u << ((p * 3 + static_cast<int>(layout)) * 3 + static_cast<int>(blend));
    if (variantsDrawn & bit) return;
    variantsDrawn |= bit;
    ++variantsBuilt;
  }

  // At most kMaxLights lights are sent; light i is set at each array's location plus i. The
  // sampler reads texture unit 0, the unit Draw makes active.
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

  // The fog end is raised to at least the start plus 0.001, so the range sent is never empty or
  // reversed: a start of 100 with an end of 50 sends 100 and 100.001.
  static void SetFog(GLint on, GLint range, GLint color, const FrameSetup& f) {
    const RenderOptions& o = *f.options;
    glUniform1i(on, o.fog ? 1 : 0);
    glUniform2f(range, o.fogStart, std::max(o.fogEnd, o.fogStart + 1e-3f));
    glUniform4fv(color, 1, glm::value_ptr(f.background));
  }

  // Covers locations 2 to 8. A divisor of 1 advances these attributes once per instance. It also
  // restores the divisors that DrawMergedChunk sets to 0.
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
  // The chunks of merged batches that wait for their merge are drawn from instances too.
  std::size_t DrawBatches(const std::vector<SurfaceBatch>& batches, std::size_t firstInstance,
                          bool blendedPass, const FrameSetup& setup) {
    // The program in use is tracked across batches, so uniforms are set again only when the
    // program changes. instancedCounts is read in the order ForEachInstanced filled it. nextCount
    // is not reset between the passes, so the blended pass goes on where the opaque pass stopped,
    // and the returned offset is where its instances start.
    const SurfaceProgram* current = nullptr;
    std::size_t planned = 0;
    for (const SurfaceBatch& batch : batches) {
      if (!MergedBatchCache::Merges(batch)) {
        const std::size_t count = instancedCounts[nextCount++];
        DrawInstanced(batch, firstInstance, count, blendedPass, setup, current);
        firstInstance += count;
        continue;
      }
      const Blend blend = BlendOf(batch.key.blending, blendedPass);
      for (std::size_t chunk = 0, chunks = MergedBatchCache::Chunks(batch); chunk < chunks;
           ++chunk) {
        // A chunk still waiting for its merge is drawn by instancing, from the instances
        // UploadInstances kept for it.
        if (mergePlan[planned++]) {
          const std::size_t count = instancedCounts[nextCount++];
          DrawInstanced(batch, firstInstance, count, blendedPass, setup, current);
          firstInstance += count;
          continue;
        }
        // Merged chunks always use the plain program with uBlended 0.
        if (current != &plain) {
          current = &plain;
          SetCommonUniforms(plain, setup);
          glUniform1i(plain.blended, 0);
        }
        // Get may rebuild the chunk's vertices first, when its shape, matrices or colours changed.
        DrawMergedChunk(merged.Get(batch, chunk, frame), blend);
      }
    }
    return firstInstance;
  }

  // count objects of a batch, by instancing its shape, their data in the instance buffer from
  // first on.
  void DrawInstanced(const SurfaceBatch& batch, std::size_t first, std::size_t count,
                     bool blendedPass, const FrameSetup& setup, const SurfaceProgram*& current) {
    const ShapeBufferCache::Buffers& buffers = shapes.Get(batch.mesh, frame);
    // An empty shape, or a range the frustum test emptied, gives no draw call.
    if (buffers.indexCount == 0 || count == 0) return;

    // A texture name of 0 means no texture and selects the plain program.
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
    // Additive blending adds the colour scaled by its alpha and keeps the destination alpha. The
    // other mode mixes by alpha, colour and alpha alike.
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
    // The instance attributes start at the byte offset of the range's first instance, which stands
    // in for a base instance that core 3.3 lacks. For first 10 the offset is 1120 bytes.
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
                            static_cast<GLsizei>(count));
    NoteVariant(&program, Layout::Instanced, BlendOf(batch.key.blending, blendedPass));
    ++last.drawCalls;
  }

  // A merged chunk: world vertices with their colours, the model matrix the identity.
  void DrawMergedChunk(const MergedBatchCache::Buffers& buffers, Blend blend) {
    // The model-matrix arrays are turned off and each column c is given a constant with 1 in
    // component c, which forms the identity. The colours become per-vertex normalised bytes with
    // divisor 0. The instance arrays are switched back on afterwards for the next instanced draw.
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
    NoteVariant(&plain, Layout::Merged, blend);
    ++last.drawCalls;
    EnableInstanceArrays(true);
  }

  // The instance arrays are off while lines draw, so no per-instance attribute is read. Each line
  // vertex's colour goes to location kNormal with four components. The line buffer is refilled on
  // every call.
  void DrawLines(const FrameSetup& setup, const DrawList& drawn) {
    if (drawn.lines.empty()) return;
    glUseProgram(lines.program.id());
    glUniformMatrix4fv(lines.viewProjection, 1, GL_FALSE, glm::value_ptr(setup.viewProjection));
    glUniformMatrix4fv(lines.view, 1, GL_FALSE, glm::value_ptr(setup.view));
    SetFog(lines.fogOn, lines.fog, lines.fogColor, setup);
    EnableInstanceArrays(false);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(drawn.lines.size() * sizeof(LineVertex)),
                 drawn.lines.data(), GL_STREAM_DRAW);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), Offset(0));
    glVertexAttribPointer(kNormal, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          Offset(offsetof(LineVertex, color)));
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(drawn.lines.size()));
    NoteVariant(nullptr, Layout::Lines, Blend::Opaque);
    EnableInstanceArrays(true);
  }

  // Which chunks of merged batches are drawn from instances this picture: with merging later,
  // those not merged yet.
  void PlanMerges(const DrawList& drawn) {
    // There is one flag per chunk of each merging opaque batch, in drawing order. A flag is true
    // only when merging later is on and the chunk has no matching merged vertices. DrawBatches and
    // ForEachInstanced read the flags back in the same order.
    mergePlan.clear();
    for (const SurfaceBatch& batch : drawn.opaque) {
      if (!MergedBatchCache::Merges(batch)) continue;
      for (std::size_t chunk = 0, chunks = MergedBatchCache::Chunks(batch); chunk < chunks; ++chunk)
        mergePlan.push_back(mergeLater && merged.IsNew(batch, chunk));
    }
    mergesWaiting = std::find(mergePlan.begin(), mergePlan.end(), true) != mergePlan.end();
  }

  // The instances drawn by instancing, in the order DrawBatches draws them.
  template <typename Visit>
  void ForEachInstanced(const DrawList& drawn, Visit visit) const {
    std::size_t planned = 0;
    for (const auto* batches : {&drawn.opaque, &drawn.blended}) {
      for (const SurfaceBatch& batch : *batches) {
        if (!MergedBatchCache::Merges(batch)) {
          visit(batch, batch.instances.data(), batch.instances.size());
          continue;
        }
        for (std::size_t chunk = 0, chunks = MergedBatchCache::Chunks(batch); chunk < chunks;
             ++chunk) {
          if (!mergePlan[planned++]) continue;
          const MergedBatchCache::Range range = MergedBatchCache::ChunkRange(batch, chunk);
          visit(batch, batch.instances.data() + range.first, range.count);
        }
      }
    }
  }

  // The instances of the objects the view may show, into the instance buffer; how many of each
  // range DrawBatches draws go to instancedCounts. Merged batches are drawn whole, so that a
  // moving camera never makes them again.
  void UploadInstances(const DrawList& drawn, const FrameSetup& setup) {
    // An instance is kept when a sphere around the shape may show: the sphere has the shape's
    // centre and a radius equal to the length of its half extents, so half extents (1, 1, 1) give
    // a radius of about 1.732.
    const ViewFrustum frustum(setup.viewProjection);
    visible.clear();
    instancedCounts.clear();
    nextCount = 0;
    ForEachInstanced(drawn,
                     [&](const SurfaceBatch& batch, const InstanceData* data, std::size_t count) {
                       const ShapeBufferCache::Buffers& shape = shapes.Get(batch.mesh, frame);
                       const float radius = glm::length(shape.halfExtents);
                       const std::size_t before = visible.size();
                       for (const InstanceData* it = data; it != data + count; ++it)
                         if (frustum.MayShow(it->model, shape.center, radius))
                           visible.push_back(*it);
                       instancedCounts.push_back(visible.size() - before);
                       last.instancesLeftOut += count - (visible.size() - before);
                     });
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // The store is kept and only grows: a fresh one each frame costs page faults in software
    // drivers.
    if (visible.size() > instanceCapacity) {
      instanceCapacity = std::max<std::size_t>(visible.size(), instanceCapacity * 2);
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(instanceCapacity * sizeof(InstanceData)), nullptr,
                   GL_STREAM_DRAW);
    }
    if (!visible.empty())
      glBufferSubData(GL_ARRAY_BUFFER, 0,
                      static_cast<GLsizeiptr>(visible.size() * sizeof(InstanceData)),
                      visible.data());
  }

  // Merges one chunk the last picture drew from instances; false when none waits any more.
  bool MergeNext() {
    // MergeNext works on the list of the last Render, whose opaque batches stay kept for it. Each
    // call merges the first waiting chunk. Once none waits, the shapes held while waiting are
    // released.
    for (const SurfaceBatch& batch : list.opaque) {
      if (!MergedBatchCache::Merges(batch)) continue;
      for (std::size_t chunk = 0, chunks = MergedBatchCache::Chunks(batch); chunk < chunks;
           ++chunk) {
        if (!merged.IsNew(batch, chunk)) continue;
        merged.Get(batch, chunk, frame);
        return true;
      }
    }
    mergesWaiting = false;
    for (auto& batch : list.opaque) batch.mesh.reset();
    return false;
  }

  // Draws a collected list into the bound framebuffer, background first.
  void Draw(const FrameSetup& setup, int width, int height, const DrawList& drawn) {
    // Every piece of state the drawing depends on is set here, so whatever earlier drawing left in
    // the context does not change the picture.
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

    // PlanMerges must come first, since ForEachInstanced reads its flags. UploadInstances must
    // come before DrawBatches, which uses the counts it records.
    PlanMerges(drawn);
    UploadInstances(drawn, setup);
    std::size_t next = DrawBatches(drawn.opaque, 0, false, setup);
    DrawLines(setup, drawn);
    if (!drawn.blended.empty()) {
      // Back to front, without writing depth so overlapping see-through objects all show.
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      DrawBatches(drawn.blended, next, true, setup);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }

    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
  }

  // Draws one triangle in every way a frame draws, into framebuffers of the formats the views
  // and the offscreen pictures use, then lets go of all it made.
  void WarmUp() {
    // WarmUp binds its own framebuffers and viewport, so the caller's are saved here and restored
    // at the end.
    GLint boundDraw = 0, boundRead = 0, boundRenderbuffer = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &boundDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &boundRead);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRenderbuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);

    WarmUpPictures pictures;
    DrawList drawn;
    // These become texture indices 0 and 1, which the batches below use.
    for (const char* name : {WarmUpPictures::kSquare, WarmUpPictures::kOdd}) {
      drawn.textures.push_back({name, TTextureImageAlpha::tiaDefault});
      textureNames.push_back(textures.Get(drawn.textures.back(), &pictures, frame));
    }
    auto triangle = std::make_shared<ShapeMesh>();
    triangle->positions = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {0, 1, 0.5f}};
    triangle->normals.assign(3, glm::vec3(0, 0, 1));
    triangle->indices = {0, 1, 2};
    const InstanceData instance{glm::mat4(1.0f), glm::vec4(1), glm::vec4(1), glm::vec4(0)};
    // There are 3 blendings x 3 textures (-1 for none, the square, the odd) = 9 one-triangle
    // batches. The triangle sits at z 0.5, inside the clip volume of the identity matrices.
    for (TBlendingMode blending :
         {TBlendingMode::bmOpaque, TBlendingMode::bmTransparency, TBlendingMode::bmAdditive}) {
      auto& batches = blending == TBlendingMode::bmOpaque ? drawn.opaque : drawn.blended;
      for (int texture = -1; texture < 2; ++texture) {
        SurfaceKey key;
        key.mesh = triangle.get();
        key.texture = texture;
        key.blending = blending;
        batches.push_back({key, triangle, {instance}});
      }
    }
    // As many of one shape as are drawn merged.
    SurfaceBatch many{drawn.opaque.front().key, triangle, {instance}};
    // The batch grows until Merges accepts it. The 4096 limit ends the loop if Merges never does.
    while (!MergedBatchCache::Merges(many) && many.instances.size() < 4096)
      many.instances.push_back(instance);
    drawn.opaque.push_back(std::move(many));
    drawn.lines = {{glm::vec3(-1, 0, 0.5f), glm::vec4(1)}, {glm::vec3(1, 0, 0.5f), glm::vec4(1)}};

    RenderOptions options;
    // The eye has w 0, a direction, as in the non-perspective case of Render.
    FrameSetup setup{glm::mat4(1.0f), glm::mat4(1.0f), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1),
                     &options};
    // Every way is drawn now, the merged one too.
    const bool later = std::exchange(mergeLater, false);
    constexpr int kSize = 4;
    // The views draw with depth and stencil, offscreen pictures with depth alone; drivers build
    // separately for each.
    for (GLenum depthFormat : {GL_DEPTH24_STENCIL8, GL_DEPTH_COMPONENT24}) {
      GLuint renderbuffers[2] = {0, 0};
      GLuint framebuffer = 0;
      glGenRenderbuffers(2, renderbuffers);
      glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
      glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
      glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, kSize, kSize);
      glGenFramebuffers(1, &framebuffer);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                renderbuffers[0]);
      glFramebufferRenderbuffer(
          GL_FRAMEBUFFER,
          depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
          GL_RENDERBUFFER, renderbuffers[1]);
      // A depth format the driver cannot attach is skipped without drawing.
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        Draw(setup, kSize, kSize, drawn);
        glFinish();  // the driver builds on its own threads too
      }
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteFramebuffers(1, &framebuffer);
      glDeleteRenderbuffers(2, renderbuffers);
    }

    // The caches are cleared and the counters taken as baselines, so that Stats counts only what
    // happens after the warm-up.
    mergeLater = later;
    mergesWaiting = false;
    // Nothing of the warm-up is kept or counted.
    textureNames.clear();
    textures.Clear();
    shapes.Clear();
    merged.Clear();
    uploadsBefore = shapes.Uploads();
    rebuildsBefore = merged.Rebuilds();
    last = Statistics{};

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(boundDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(boundRead));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(boundRenderbuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }

  void Render(const TGLBaseSceneObject& root, const TGLCamera& camera, int width, int height,
              const RenderOptions& options) {
    // The new frame number stamps every cache entry this frame uses, for the sweeps at the end.
    ++frame;
    last = Statistics{};
    width = std::max(width, 1);
    height = std::max(height, 1);

    FrameSetup setup;
    setup.view = camera.ViewMatrix();
    setup.viewProjection =
        camera.ProjectionMatrix(static_cast<float>(width), static_cast<float>(height)) * setup.view;
    // A perspective camera sends its position with w 1. Any other camera sends the third row of
    // the view matrix, the camera's z axis in world coordinates, with w 0 marking a direction.
    setup.eye = camera.CameraStyle == TGLCameraStyle::csPerspective
                    ? glm::vec4(camera.AbsolutePosition(), 1)
                    : glm::vec4(glm::vec3(glm::transpose(setup.view)[2]), 0);
    setup.background = ColorFromBgr(options.backgroundColor);
    setup.options = &options;

    list.Collect(root, setup.view, options.showGrid);
    textureNames.clear();
    // textureNames follows list.textures index for index, which batch.key.texture relies on.
    for (const TextureRequest& request : list.textures)
      textureNames.push_back(textures.Get(request, images, frame));

    Draw(setup, width, height, list);

    last.instances = list.InstanceCount();
    last.lineVertices = list.lines.size();
    // The shapes stay held while chunks wait for their merge.
    if (!mergesWaiting)
      for (auto& batch : list.opaque) batch.mesh.reset();
    // The blended batches are cleared and the opaque ones stay for MergeNext; the sweeps then drop
    // entries left unused for kKeepFrames frames.
    list.blended.clear();
    shapes.Sweep(frame, kKeepFrames);
    merged.Sweep(frame, kKeepFrames);
    textures.Sweep(frame, kKeepFrames);
  }
};

Renderer::Renderer(ImageLoader* images) {
  // The context is checked before Impl compiles any program.
  CheckContext();
  impl_ = std::make_unique<Impl>();
  impl_->images = images;
}

Renderer::~Renderer() = default;

void Renderer::SetImageLoader(ImageLoader* images) {
  impl_->images = images;
}

void Renderer::WarmUp() {
  impl_->WarmUp();
}

void Renderer::SetMergeLater(bool later) {
  impl_->mergeLater = later;
}

bool Renderer::MergesWaiting() const {
  return impl_->mergesWaiting;
}

bool Renderer::MergeNext() {
  return impl_->MergeNext();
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

// The counters subtract the baselines taken at the warm-up: 10 uploads with a baseline of 3 report
// 7.
Renderer::Statistics Renderer::Stats() const {
  Statistics s = impl_->last;
  s.shapeBuffers = impl_->shapes.Count();
  s.shapeUploads = impl_->shapes.Uploads() - impl_->uploadsBefore;
  s.textures = impl_->textures.Count();
  s.mergedRebuilds = impl_->merged.Rebuilds() - impl_->rebuildsBefore;
  s.programCompiles = impl_->programCompiles;
  s.variantsBuilt = impl_->variantsBuilt;
  return s;
}

}  // namespace zelmor
