/*
 * Turns picture files into OpenGL textures, keyed by path and alpha mode. On the first request for
 * a key, Get loads the picture, checks it, applies the alpha mode and uploads it, and every Get
 * stamps the entry with the frame. Sweep then deletes textures left unused too long, and Clear and
 * the destructor delete the rest.
 */
#include "render/texture_cache.h"

#include "render/render_error.h"
#include "render/texture_pixels.h"

namespace zelmor {

namespace {

// Shrinks the picture to the driver's largest texture size before uploading, so glTexImage2D never
// gets a size it would reject.
GLuint Upload(RgbaImage image) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  LimitImageSize(image, maxSize);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The RGBA rows are tightly packed, and alignment 1 with row length 0 keeps any earlier
  // pixel-store state from skewing the read.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Rows go up top row first, so texture coordinate t = 0 is the top of the picture.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.pixels.data());
  // The mipmap chain is needed because the minifying filter below samples mipmap levels.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

}  // namespace

TextureCache::~TextureCache() {
  Clear();
}

GLuint TextureCache::Get(const TextureRequest& request, ImageLoader* loader, std::uint64_t frame) {
  auto key = std::make_pair(request.path, request.alpha);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    Entry entry;
    if (loader) {
      std::optional<RgbaImage> image = loader->Load(request.path);
      if (image) {
        if (!image->Valid())
          throw RenderError("the image loader gave malformed pixels for " + request.path);
        ApplyImageAlpha(*image, request.alpha);
        entry.texture = Upload(std::move(*image));
      }
    }
    it = entries_.emplace(std::move(key), entry).first;
  }
  it->second.lastUsed = frame;
  return it->second.texture;
}

void TextureCache::Sweep(std::uint64_t frame, std::uint64_t keepFrames) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // The age is unsigned: at frame 100 with keepFrames 10, an entry last used at 89 (age 11) is
    // deleted and one used at 90 is kept.
    if (frame - it->second.lastUsed > keepFrames) {
      if (it->second.texture) glDeleteTextures(1, &it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void TextureCache::Clear() {
  for (auto& [key, entry] : entries_)
    if (entry.texture) glDeleteTextures(1, &entry.texture);
  entries_.clear();
}

}  // namespace zelmor
