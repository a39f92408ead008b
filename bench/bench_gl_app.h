// The application object of the benchmarks that draw in windows: one share group and the
// views' OpenGL 3.3 core format, as the editor sets them before its first window.
#pragma once

#include <QApplication>
#include <QSurfaceFormat>

namespace zelmor {

inline QApplication& GlBenchApp(const char* name) {
  static QApplication* app = [name] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    return new QApplication(argc, argv);  // NOLINT: kept to the end (its contexts need it)
  }();
  return *app;
}

}  // namespace zelmor
