/*
 * Parses a tutorial XML file into a Tutorial, turning each Target element into a finished request
 * record for the editor. Parser walks the document with a QXmlStreamReader. Read checks the
 * Tutorial root and its attributes, ReadStep and ReadTarget take each child, and NextChild moves
 * one element level at a time while rejecting stray text. Any fault throws SimError with the file
 * and the reader's current line, so parsing stops at the first fault. ReadSimFile opens the file
 * and checks its size before handing its bytes to ParseSim.
 */
#include "sim_file.h"

#include <QFile>
#include <QXmlStreamReader>

#include <optional>

namespace gidane {
namespace {

using zelmor::TTutorialMessage;

// Names are limited to 255 bytes after UTF-8 encoding, so a character such as "é" counts as two.
constexpr qsizetype kMaxName = 255;

class Parser {
 public:
  Parser(const QByteArray& bytes, QString file) : xml_(bytes), file_(std::move(file)) {}

  Tutorial Read() {
    // Skips the prolog, comments and processing instructions up to the first start element.
    if (!NextElement()) Fail(QStringLiteral("no Tutorial element"));
    if (xml_.name() != u"Tutorial")
      Fail(QStringLiteral("the file begins with <%1>, not <Tutorial>").arg(xml_.name()));
    Tutorial tutorial;
    tutorial.Title = Attribute(QStringLiteral("title"), true);
    tutorial.DataFolder = Attribute(QStringLiteral("data"), false);
    if (tutorial.DataFolder.toUtf8().size() > kMaxName)
      Fail(QStringLiteral("the data folder is longer than 255 bytes"));
    // An optional text replaces its default only when it is given and not empty; an empty back
    // attribute keeps "Back".
    for (auto [name, field] : {std::pair{QStringLiteral("back"), &tutorial.Back},
                               std::pair{QStringLiteral("next"), &tutorial.Next},
                               std::pair{QStringLiteral("finish"), &tutorial.Finish},
                               std::pair{QStringLiteral("disabled"), &tutorial.Disabled},
                               std::pair{QStringLiteral("hidden"), &tutorial.Hidden}}) {
      const QString text = Attribute(name, false);
      if (!text.isEmpty()) *field = text;
    }
    // NextChild returns false at </Tutorial>, so this takes each Step child in turn, and any other
    // element fails.
    while (NextChild()) {
      if (xml_.name() != u"Step") Fail(Unexpected());
      tutorial.Steps.push_back(ReadStep());
    }
    if (tutorial.Steps.empty()) Fail(QStringLiteral("the tutorial has no Step"));
    // Nothing but space and comments may follow the root.
    while (!xml_.atEnd()) {
      xml_.readNext();
      if (xml_.isStartElement())
        Fail(QStringLiteral("a second root element <%1>").arg(xml_.name()));
    }
    CheckXml();
    return tutorial;
  }

 private:
  Step ReadStep() {
    Step step;
    // The line of the Step start tag, named in the message when the Text is missing.
    step.Line = xml_.lineNumber();
    bool hasText = false;
    while (NextChild()) {
      if (xml_.name() == u"Text") {
        if (hasText) Fail(QStringLiteral("a second Text in one Step"));
        hasText = true;
        // ErrorOnUnexpectedElement makes an element inside Text an XML error, which the CheckXml
        // just after reports; the reader stops at </Text>.
        step.Text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
        CheckXml();
      } else if (xml_.name() == u"Target") {
        step.Targets.push_back(ReadTarget());
      } else {
        Fail(Unexpected());
      }
    }
    if (!hasText)
      Fail(QStringLiteral("the Step that begins on line %1 has no Text").arg(step.Line));
    return step;
  }

  Target ReadTarget() {
    Target target;
    target.Kind = Attribute(QStringLiteral("kind"), true);
    TTutorialMessage& request = target.Request;
    // Every kind of target needs a form attribute.
    request.Name1 = Name(QStringLiteral("form"));
    const QString& kind = target.Kind;
    if (kind == u"form") {
      request.Code = zelmor::kCodeFormCorner;
    } else if (kind == u"window") {
      request.Code = zelmor::kCodeFormWindow;
    } else if (kind == u"control") {
      request.Name2 = Name(QStringLiteral("control"));
      // A control with x and y asks for a point inside it; without them, it asks for the control
      // itself.
      request.Code = ReadPercentages(request) ? zelmor::kCodeControlPoint : zelmor::kCodeControl;
    } else if (kind == u"menu" || kind == u"submenu" || kind == u"popup") {
      request.Name2 = Name(QStringLiteral("menu"));
      request.Name3 = Name(QStringLiteral("item"));
      if (kind == u"menu")
        request.Code = zelmor::kCodeMenuItem;
      else if (kind == u"submenu")
        request.Code = zelmor::kCodeSubmenuItem;
      else
        request.Code =
            ReadPercentages(request) ? zelmor::kCodePopupItemPoint : zelmor::kCodePopupItem;
    } else {
      Fail(QStringLiteral("unknown target kind \"%1\" (form, window, control, menu, submenu or "
                          "popup)")
               .arg(kind));
    }
    // Only control and popup use x and y; on any other kind they are a fault rather than being
    // ignored.
    if (kind != u"control" && kind != u"popup" &&
        (xml_.attributes().hasAttribute(QStringLiteral("x")) ||
         xml_.attributes().hasAttribute(QStringLiteral("y"))))
      Fail(QStringLiteral("a %1 target takes no x or y").arg(kind));
    // A target is an empty element.
    if (NextChild()) Fail(Unexpected());
    return target;
  }

  // x and y, both or neither: percentages of the target's width and height.
  bool ReadPercentages(TTutorialMessage& request) {
    const bool hasX = xml_.attributes().hasAttribute(QStringLiteral("x"));
    const bool hasY = xml_.attributes().hasAttribute(QStringLiteral("y"));
    // With neither attribute the request is a plain one; with only one of them, it is a fault.
    if (!hasX && !hasY) return false;
    if (hasX != hasY) Fail(QStringLiteral("a target with x needs y, and y needs x"));
    request.PercentX = Percent(QStringLiteral("x"));
    request.PercentY = Percent(QStringLiteral("y"));
    return true;
  }

  std::int32_t Percent(const QString& name) {
    bool ok = false;
    // toInt fails on empty, fractional or non-numeric text such as "12.5". The range lets a point
    // lie outside the target: -50 is half a width to its left.
    const int value = xml_.attributes().value(name).toInt(&ok);
    if (!ok || value < -1000 || value > 1000)
      Fail(QStringLiteral("%1=\"%2\" is not a whole percentage from -1000 to 1000")
               .arg(name, xml_.attributes().value(name)));
    return value;
  }

  std::string Name(const QString& attribute) {
    const QByteArray bytes = Attribute(attribute, true).toUtf8();
    if (bytes.size() > kMaxName) Fail(QStringLiteral("%1 is longer than 255 bytes").arg(attribute));
    return bytes.toStdString();
  }

  QString Attribute(const QString& name, bool required) {
    if (!xml_.attributes().hasAttribute(name)) {
      if (required) Fail(QStringLiteral("<%1> needs a %2 attribute").arg(xml_.name(), name));
      return QString();
    }
    const QString value = xml_.attributes().value(name).toString();
    // A required attribute made only of spaces counts as empty; an optional one is returned as
    // written, spaces included.
    if (required && value.trimmed().isEmpty())
      Fail(QStringLiteral("the %1 attribute of <%2> is empty").arg(name, xml_.name()));
    return value;
  }

  // The next start element at any depth (used once, for the root).
  bool NextElement() {
    while (!xml_.atEnd()) {
      xml_.readNext();
      if (xml_.isStartElement()) return true;
    }
    CheckXml();
    return false;
  }

  // The next child element of the current element; false at its end. Text between elements
  // must be space.
  bool NextChild() {
    while (!xml_.atEnd()) {
      xml_.readNext();
      if (xml_.isStartElement()) return true;
      // Any child's start returns first and is read through by the caller, so an end element met
      // here closes the current element.
      if (xml_.isEndElement()) return false;
      if (xml_.isCharacters() && !xml_.isWhitespace()) {
        // The reader stands at the end of the text: name the line where its words begin.
        const QStringView text = xml_.text();
        qsizetype words = 0;
        while (words < text.size() && text[words].isSpace()) ++words;
        const qint64 after = text.mid(words).count(u'\n');
        throw SimError(file_, xml_.lineNumber() - after,
                       QStringLiteral("text \"%1\" outside a Text element").arg(text.trimmed()));
      }
    }
    CheckXml();
    // Reached when the input runs out before the element closes; CheckXml first reports any reader
    // error, which is more precise.
    Fail(QStringLiteral("the file ends inside an element"));
  }

  QString Unexpected() const { return QStringLiteral("unexpected element <%1>").arg(xml_.name()); }

  void CheckXml() {
    if (xml_.hasError()) Fail(xml_.errorString());
  }

  // Being [[noreturn]] lets NextChild end without a return statement.
  [[noreturn]] void Fail(const QString& fault) { throw SimError(file_, xml_.lineNumber(), fault); }

  QXmlStreamReader xml_;
  QString file_;
};

}  // namespace

bool Target::GivesPoint() const {
  switch (Request.Code) {
    case zelmor::kCodeFormCorner:
    case zelmor::kCodeControl:
    case zelmor::kCodeControlPoint:
    case zelmor::kCodePopupItem:
    case zelmor::kCodePopupItemPoint:
      return true;
    // Window, menu and submenu codes land here: their answer is not a screen point.
    default:
      return false;
  }
}

// A line of 0 or less is left out of the message, giving "a.sim: cannot be read (...)".
SimError::SimError(const QString& file, qint64 line, const QString& fault)
    : std::runtime_error((line > 0
                              ? QStringLiteral("%1, line %2: %3").arg(file).arg(line).arg(fault)
                              : QStringLiteral("%1: %2").arg(file, fault))
                             .toStdString()),
      line_(line) {}

Tutorial ParseSim(const QByteArray& bytes, const QString& file) {
  return Parser(bytes, file).Read();
}

Tutorial ReadSimFile(const QString& file) {
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly))
    throw SimError(file, 0, QStringLiteral("cannot be read (%1)").arg(input.errorString()));
  // Tutorials are small; a larger file is not one.
  if (input.size() > 4 * 1024 * 1024)
    throw SimError(file, 0, QStringLiteral("is too large to be a tutorial"));
  return ParseSim(input.readAll(), file);
}

}  // namespace gidane
