/*
 * Plays a tutorial. Play reads the file, ShowStep shows one step, and Locate asks the editor,
 * through the link, where each of that step's targets is. Every Located call is checked against
 * round_, a counter raised by each new file, step and locate, so answers from an older round are
 * ignored. The first target that gives a screen point moves the pointer, and RoundDone then sets
 * the note for disabled or hidden targets. While hide_ runs, refresh_ repeats Locate; when hide_
 * fires, the pointer and the refresh both stop. In walk mode neither timer runs, and RoundDone
 * moves straight on to the next step until End.
 */
#include "tutorial_player.h"

#include <QCoreApplication>
#include <QTextStream>

#include <iostream>

#include "platform/qt_text.h"

namespace gidane {
namespace {

// Trace fields of a request: its code, then its three names.
QStringList RequestFields(const zelmor::TTutorialMessage& request) {
  return {QString::number(request.Code), zelmor::Q(request.Name1), zelmor::Q(request.Name2),
          zelmor::Q(request.Name3)};
}

QString StateName(zelmor::TargetState state) {
  switch (state) {
    case zelmor::kTargetFound:
      return QStringLiteral("found");
    case zelmor::kTargetHidden:
      return QStringLiteral("hidden");
    case zelmor::kTargetDisabled:
      return QStringLiteral("disabled");
    // Covers missing and any other value.
    default:
      return QStringLiteral("missing");
  }
}

}  // namespace

Trace::Trace(const QString& file) : file_(file) {
  // Without a file, or when opening it fails, the file stays closed and Line writes nothing.
  if (!file.isEmpty()) file_.open(QIODevice::Append | QIODevice::Text);
}

void Trace::Line(const QStringList& fields) {
  if (!file_.isOpen()) return;
  // Tab-separated, one line per event, flushed at once so the trace is complete up to the last
  // event.
  file_.write((fields.join(u'\t') + u'\n').toUtf8());
  file_.flush();
}

TutorialPlayer::TutorialPlayer(PlayerLink& link, Trace& trace, bool walk)
    : link_(link), trace_(trace), walk_(walk) {
  refresh_.setInterval(RefreshMs);
  connect(&refresh_, &QTimer::timeout, this, [this] {
    // A tick is skipped while a round is still out, so rounds never overlap.
    if (!locating_) Locate();
  });
  hide_.setSingleShot(true);
  connect(&hide_, &QTimer::timeout, this, [this] {
    // The showing period is over: the editor is no longer asked, and the pointer goes.
    refresh_.stop();
    pointer_.hide();
  });
  connect(&window_, &StepWindow::BackClicked, this, [this] { Back(); });
  connect(&window_, &StepWindow::NextClicked, this, [this] { Next(); });
  connect(&window_, &StepWindow::Closed, this, [this] { End(); });
}

void TutorialPlayer::Play(const QString& file) {
  trace_.Line({QStringLiteral("play"), file});
  // Raising round_ makes answers still in flight for the earlier tutorial count for nothing.
  ++round_;
  link_.ForgetQueuedRequests();
  refresh_.stop();
  hide_.stop();
  pointer_.hide();
  tutorial_.reset();
  step_ = -1;
  try {
    tutorial_ = ReadSimFile(file);
  } catch (const SimError& error) {
    const QString fault = QString::fromStdString(error.what());
    trace_.Line({QStringLiteral("error"), fault});
    std::cerr << "gidane: " << error.what() << '\n';
    window_.ShowFault(fault, QStringLiteral("Close"));
    // In walk mode a bad file ends the player instead of waiting for Close.
    if (walk_) End();
    return;
  }
  if (!tutorial_->DataFolder.isEmpty()) {
    zelmor::TTutorialMessage data;
    data.Code = zelmor::kCodeDataFolder;
    // The parser has already limited the folder to 255 UTF-8 bytes.
    data.Name1 = tutorial_->DataFolder.toStdString();
    link_.Tell(data);
    trace_.Line({QStringLiteral("data"), tutorial_->DataFolder});
  }
  ShowStep(0);
}

void TutorialPlayer::ShowStep(int index) {
  // An index out of range is ignored and leaves the current step as it was.
  if (!tutorial_ || index < 0 || index >= static_cast<int>(tutorial_->Steps.size())) return;
  step_ = index;
  const Step& step = tutorial_->Steps[static_cast<std::size_t>(index)];
  trace_.Line({QStringLiteral("step"), QString::number(index + 1)});
  window_.ShowStep(tutorial_->Title, step.Text, index + 1,
                   static_cast<int>(tutorial_->Steps.size()), tutorial_->Back, tutorial_->Next,
                   tutorial_->Finish);
  // The targets of the step before are of no use any more.
  ++round_;
  // Cleared so that Locate starts a new round even when one was still out.
  locating_ = false;
  link_.ForgetQueuedRequests();
  pointer_.hide();
  if (!walk_) {
    // In normal play the pointer shows for PointerShownMs and is refreshed every RefreshMs.
    hide_.start(PointerShownMs);
    refresh_.start(RefreshMs);
  }
  Locate();
}

void TutorialPlayer::Next() {
  if (!tutorial_) {
    End();
    return;
  }
  // With 3 steps, Next on step_ 2 ends the player.
  if (step_ + 1 < static_cast<int>(tutorial_->Steps.size()))
    ShowStep(step_ + 1);
  else
    End();
}

void TutorialPlayer::Back() {
  if (step_ > 0) ShowStep(step_ - 1);
}

void TutorialPlayer::F5Notice() {
  trace_.Line({QStringLiteral("f5")});
  // A notice restarts the showing period: hide_ starts again and the refresh resumes.
  if (!tutorial_ || step_ < 0 || walk_) return;
  hide_.start(PointerShownMs);
  if (!refresh_.isActive()) refresh_.start(RefreshMs);
  if (!locating_) Locate();
}

void TutorialPlayer::Locate() {
  if (!tutorial_ || step_ < 0) return;
  const Step& step = tutorial_->Steps[static_cast<std::size_t>(step_)];
  // The handlers capture this round with the target's index.
  const int round = ++round_;
  locating_ = true;
  pointed_ = false;
  pointedDisabled_ = false;
  sawHidden_ = false;
  // A step without targets completes its round at once, with no pointer.
  if (step.Targets.empty()) {
    RoundDone();
    return;
  }
  for (std::size_t i = 0; i < step.Targets.size(); ++i)
    link_.Ask(step.Targets[i].Request,
              [this, round, i](const EditorAnswer& answer) { Located(round, i, answer); });
}

void TutorialPlayer::Located(int round, std::size_t index, const EditorAnswer& located) {
  if (round != round_ || !tutorial_ || step_ < 0) return;
  const Step& step = tutorial_->Steps[static_cast<std::size_t>(step_)];
  const Target& target = step.Targets[index];
  const std::optional<zelmor::TutorialAnswer>& answer = located.Point;
  QStringList fields = RequestFields(target.Request);
  if (answer) {
    fields.prepend(QStringLiteral("answer"));
    fields << QString::number(answer->X) << QString::number(answer->Y);
  } else {
    fields.prepend(QStringLiteral("none"));
  }
  trace_.Line(fields << StateName(located.State));
  // A hidden answer from any target is kept for the note.
  if (located.State == zelmor::kTargetHidden) sawHidden_ = true;
  // Records the state of the target that takes the pointer, just before pointed_ is set.
  if (answer && target.GivesPoint() && !pointed_)
    pointedDisabled_ = located.State == zelmor::kTargetDisabled;
  // The first target placed on the screen takes the pointer; the person sees it only while
  // the step asks for it.
  if (answer && target.GivesPoint() && !pointed_) {
    pointed_ = true;
    trace_.Line(
        {QStringLiteral("pointer"), QString::number(answer->X), QString::number(answer->Y)});
    // Once hide_ has fired, the answer is only traced and nothing is shown.
    if (!walk_ && hide_.isActive()) pointer_.PointAt(QPoint(answer->X, answer->Y));
    // The targets after it are fallbacks: not needed this time.
    if (!walk_) {
      // In normal play the later, fallback targets are dropped as soon as one gives a point.
      link_.ForgetQueuedRequests();
      RoundDone();
      return;
    }
  }
  // The link asks in order, one at a time, so the last target's answer ends the round.
  if (index + 1 == step.Targets.size()) RoundDone();
}

void TutorialPlayer::RoundDone() {
  locating_ = false;
  if (!pointed_) {
    pointer_.hide();
    trace_.Line({QStringLiteral("pointer"), QStringLiteral("none")});
  }
  // The person is told why the step cannot be done as it says, rather than pointed at a
  // place that does nothing.
  QString note;
  QString noteName;
  // The disabled note needs a pointed target that is disabled; the hidden note needs no pointer
  // and at least one hidden target.
  if (pointed_ && pointedDisabled_) {
    note = tutorial_->Disabled;
    noteName = QStringLiteral("disabled");
  } else if (!pointed_ && sawHidden_) {
    note = tutorial_->Hidden;
    noteName = QStringLiteral("hidden");
  }
  // The note and its trace line change only when the text differs from what is shown.
  if (note != window_.Note()) {
    window_.ShowNote(note);
    trace_.Line({QStringLiteral("note"), noteName.isEmpty() ? QStringLiteral("none") : noteName});
  }
  // A zero delay runs Next after this answer's handling returns, not inside it.
  if (walk_) QTimer::singleShot(0, this, [this] { Next(); });
}

void TutorialPlayer::End() {
  // End can be reached from Next, Closed and a bad file in walk mode; only the first call acts.
  if (ended_) return;
  ended_ = true;
  trace_.Line({QStringLiteral("end")});
  zelmor::TTutorialMessage end;
  end.Code = zelmor::kCodePlayerEnds;
  // The end record is sent before Close, which flushes and disconnects.
  link_.Tell(end);
  link_.Close();
  pointer_.hide();
  window_.hide();
  QCoreApplication::quit();
}

}  // namespace gidane
