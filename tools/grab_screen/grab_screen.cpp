// Saves a picture of the screen, or of a rectangle of it, as a PNG: the pictures of the user's
// guide are taken with it from the real editor under Xvfb (scripts/make_help_pictures.sh).
//
//   grab_screen OUT.png [--rect X,Y,W,H] [--width N] [--from PICTURE]
//
// --width scales the picture down to N pixels wide; --from takes the picture from a file instead
// of the screen (to store a rendered picture the same way). A picture of at most 256 colours is
// stored with a palette, which keeps screenshots of windows small without losing anything.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QStringList>

#include <cstdio>

namespace {

int Fail(const QString& message) {
  std::fprintf(stderr, "grab_screen: %s\n", qPrintable(message));
  return 1;
}

// The picture with an exact palette when it has few enough colours, else unchanged.
QImage WithPaletteWhenPossible(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  QSet<QRgb> colours;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      colours.insert(line[x]);
      if (colours.size() > 256) return rgb;
    }
  }
  const QList<QRgb> table(colours.begin(), colours.end());
  return rgb.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  if (arguments.isEmpty())
    return Fail("usage: grab_screen OUT.png [--rect X,Y,W,H] [--width N] [--from PICTURE]");
  const QString output = arguments.takeFirst();
  int x = 0, y = 0, w = -1, h = -1, width = 0;
  QString from;
  while (!arguments.isEmpty()) {
    const QString option = arguments.takeFirst();
    if (arguments.isEmpty()) return Fail(option + " needs a value");
    const QString value = arguments.takeFirst();
    if (option == "--rect") {
      const QStringList parts = value.split(',');
      if (parts.size() != 4) return Fail("--rect wants X,Y,W,H");
      x = parts[0].toInt();
      y = parts[1].toInt();
      w = parts[2].toInt();
      h = parts[3].toInt();
    } else if (option == "--width") {
      width = value.toInt();
    } else if (option == "--from") {
      from = value;
    } else {
      return Fail("unknown option " + option);
    }
  }
  QImage picture;
  if (!from.isEmpty()) {
    if (!picture.load(from)) return Fail("cannot read " + from);
    if (w > 0 && h > 0) picture = picture.copy(x, y, w, h);
  } else {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return Fail("no screen");
    picture = screen->grabWindow(0, x, y, w, h).toImage();
    if (picture.isNull()) return Fail("the screen gave no picture");
  }
  if (width > 0 && width < picture.width())
    picture = picture.scaledToWidth(width, Qt::SmoothTransformation);
  if (!WithPaletteWhenPossible(picture).save(output, "PNG", 0))
    return Fail("cannot write " + output);
  return 0;
}
