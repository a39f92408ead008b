#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include <epoxy/gl.h>

#include "render/draw_list.h"
#include "render/image.h"

namespace zelmor {

// Textures made from picture files, one per file and alpha setting. A picture that cannot be
// read is remembered as such (texture 0) so it is not read again every frame; entries not used
// for a while are released, and a later use reads the picture again.
class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture of a picture, or 0 when it cannot be read (or there is no loader).
  GLuint Get(const TextureRequest& request, ImageLoader* loader, std::uint64_t frame);
  // Releases entries unused since more than keepFrames frames.
  void Sweep(std::uint64_t frame, std::uint64_t keepFrames);
  void Clear();
  std::size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    GLuint texture = 0;
    std::uint64_t lastUsed = 0;
  };
  std::map<std::pair<std::string, TTextureImageAlpha>, Entry> entries_;
};

}  // namespace zelmor
