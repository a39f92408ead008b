#pragma once

#include <string_view>

#include <epoxy/gl.h>

namespace zelmor {

// A linked shader program, deleted with this object (in the context that made it or one sharing
// with it).
class GlProgram {
 public:
  GlProgram() = default;
  // Compiles and links; throws RenderError with the compiler's log on failure.
  GlProgram(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource);
  ~GlProgram();
  GlProgram(GlProgram&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  GlProgram& operator=(GlProgram&& other) noexcept;
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  GLuint id() const { return id_; }
  GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

 private:
  GLuint id_ = 0;
};

}  // namespace zelmor
