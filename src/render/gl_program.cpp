/*
 * Builds an OpenGL shader program from vertex and fragment source and owns its id. Compile turns
 * one source into a shader object or throws RenderError carrying the info log. The constructor
 * links the two shaders and deletes them afterwards, so only the program remains on success and
 * nothing is left on failure. Moves hand the id over and leave 0 behind, which the destructor
 * skips.
 */
#include "render/gl_program.h"

#include <algorithm>
#include <string>
#include <utility>

#include "render/render_error.h"

namespace zelmor {

namespace {

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one byte, so data() can be written to even when the log is empty.
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  return log;
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  return log;
}

GLuint Compile(std::string_view name, GLenum type, std::string_view source) {
  GLuint shader = glCreateShader(type);
  const char* text = source.data();
  // The length is passed explicitly because a string_view need not end in a NUL.
  auto length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    std::string log = ShaderLog(shader);
    glDeleteShader(shader);
    throw RenderError(std::string(name) + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                      " shader does not compile: " + log);
  }
  return shader;
}

}  // namespace

GlProgram::GlProgram(std::string_view name, std::string_view vertexSource,
                     std::string_view fragmentSource) {
  GLuint vertex = Compile(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fragment = 0;
  try {
    fragment = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    // The vertex shader is already made, so it has to be deleted before the error travels on.
    glDeleteShader(vertex);
    throw;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vertex);
  glAttachShader(id_, fragment);
  glLinkProgram(id_);
  // Once linked, the program no longer needs its shader objects; deleting them now leaves nothing
  // to free on any later path.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    std::string log = ProgramLog(id_);
    glDeleteProgram(id_);
    // Zeroed so the destructor does not delete the program a second time.
    id_ = 0;
    throw RenderError(std::string(name) + " shader program does not link: " + log);
  }
}

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept {
  // The self-check keeps a self-move from deleting the program it holds.
  if (this != &other) {
    if (id_) glDeleteProgram(id_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

}  // namespace zelmor
