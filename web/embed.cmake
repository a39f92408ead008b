# Writes OUTPUT: a C++ source whose functions return the bytes of SCRIPT and STYLE.
file(READ ${SCRIPT} script)
file(READ ${STYLE} style)
set(delimiter "zelmor_web")
foreach(text script style)
  string(FIND "${${text}}" ")${delimiter}\"" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "${text} holds the raw string's delimiter")
  endif()
endforeach()
# Raw string pieces of at most 30000 bytes: long single literals slow some compilers down.
function(pieces text result)
  string(LENGTH "${text}" length)
  set(body "")
  set(start 0)
  while(start LESS length)
    string(SUBSTRING "${text}" ${start} 30000 piece)
    string(APPEND body "R\"${delimiter}(${piece})${delimiter}\"\n")
    math(EXPR start "${start} + 30000")
  endwhile()
  if(body STREQUAL "")
    set(body "\"\"")
  endif()
  set(${result} "${body}" PARENT_SCOPE)
endfunction()
pieces("${script}" script_body)
pieces("${style}" style_body)
file(WRITE ${OUTPUT}.tmp "// Generated from web/ by web/embed.cmake: do not edit.
#include \"web_viewer.h\"

namespace zelmor {

namespace {
constexpr char kScript[] =
${script_body};
constexpr char kStyle[] =
${style_body};
}  // namespace

std::string_view WebViewerScript() { return {kScript, sizeof kScript - 1}; }
std::string_view WebViewerStyle() { return {kStyle, sizeof kStyle - 1}; }

}  // namespace zelmor
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
