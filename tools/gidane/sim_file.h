#pragma once

#include <QString>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/tutorial_protocol.h"

namespace gidane {

// One place a step points at, as a request to the editor.
struct Target {
  QString Kind;  // form, window, control, menu, submenu, popup
  zelmor::TTutorialMessage Request;
  // The answer is a point on the screen (the others name a window or a menu item's index).
  bool GivesPoint() const;
};

struct Step {
  QString Text;
  std::vector<Target> Targets;
  int Line = 0;
};

// A tutorial file (".sim"), described in the README.
struct Tutorial {
  QString Title;
  // The folder of the tutorial's files, relative to the program folder; empty when none.
  QString DataFolder;
  QString Back = QStringLiteral("Back");
  QString Next = QStringLiteral("Next");
  QString Finish = QStringLiteral("Finish");
  // Said under the step's text when the editor answers that the step's place is disabled, or
  // that what the step uses is not on show.
  QString Disabled = QStringLiteral(
      "What the ring shows is disabled at the moment: the steps "
      "before may not all be done.");
  QString Hidden = QStringLiteral(
      "What this step uses is not on show at the moment: the steps "
      "before may not all be done.");
  std::vector<Step> Steps;
};

// A fault of a tutorial file: the file, its line and what is wrong.
class SimError : public std::runtime_error {
 public:
  SimError(const QString& file, qint64 line, const QString& fault);
  qint64 Line() const { return line_; }

 private:
  qint64 line_;
};

// Reads a tutorial file; throws SimError naming the line of the first fault.
Tutorial ReadSimFile(const QString& file);
// The same from its bytes (`file` names it in messages).
Tutorial ParseSim(const QByteArray& bytes, const QString& file);

}  // namespace gidane
