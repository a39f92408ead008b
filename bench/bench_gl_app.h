// The application object of the benchmarks that draw in windows: one share group and the
// views' OpenGL 3.3 core format, as the editor sets them before its first window.
#pragma once

#include <QApplication>

#include "views/shared_renderer.h"

namespace zelmor {

inline QApplication& GlBenchApp(const char* name) {
  static QApplication* app = [name] {
    UseViewsOpenGlSetup();
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    return new QApplication(argc, argv);  // NOLINT: kept to the end (its contexts need it)
  }();
  return *app;
}

}  // namespace zelmor
