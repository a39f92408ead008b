#pragma once

#include <stdexcept>
#include <string>

namespace zelmor {

// An OpenGL or EGL failure: no context, a shader that does not compile, an incomplete
// framebuffer. The message says what failed.
class RenderError : public std::runtime_error {
 public:
  explicit RenderError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace zelmor
