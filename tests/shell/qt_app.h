#pragma once

#include <QApplication>

namespace zelmor::test {

// The one application object of a test program, made on first use.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "zelmor_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace zelmor::test
