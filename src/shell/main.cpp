#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setObjectName("FObjet");
  window.setWindowTitle("Zelmor");
  window.resize(800, 85);
  window.show();
  return app.exec();
}
