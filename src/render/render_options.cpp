/*
 * Turns colours and light sources into the plain values the renderer uses, and gathers the shining
 * lights of a scene tree.
 */
#include "render/render_options.h"

#include "scene/scene_helpers.h"

namespace zelmor {

glm::vec4 ColorFromBgr(std::uint32_t bgr) {
  return {static_cast<float>(bgr & 0xFF) / 255.0f, static_cast<float>((bgr >> 8) & 0xFF) / 255.0f,
          static_cast<float>((bgr >> 16) & 0xFF) / 255.0f, 1.0f};
}

RenderLight LightOf(const TGLLightSource& light) {
  return {light.AbsolutePosition(), light.Diffuse, light.Ambient};
}

// The walk is depth first with a stack. Children are pushed in reverse so the first child comes
// off first, which keeps tree order. An invisible object is skipped together with its whole
// subtree.
std::vector<RenderLight> CollectLights(const TGLBaseSceneObject& root) {
  std::vector<RenderLight> lights;
  std::vector<const TGLBaseSceneObject*> stack{&root};
  while (!stack.empty()) {
    const TGLBaseSceneObject* object = stack.back();
    stack.pop_back();
    if (!object->Visible) continue;
    if (const auto* light = As<TGLLightSource>(object); light && light->Shining)
      lights.push_back(LightOf(*light));
    const auto& children = object->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
  }
  return lights;
}

}  // namespace zelmor
