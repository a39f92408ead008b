#pragma once

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

#include "player_link.h"
#include "pointer_window.h"
#include "sim_file.h"
#include "step_window.h"

namespace gidane {

// One line per event, fields separated by tabs, for whoever checks a tutorial: what the player
// was sent, asked and answered. Nothing is written without a file.
class Trace {
 public:
  explicit Trace(const QString& file);
  void Line(const QStringList& fields);

 private:
  QFile file_;
};

// Plays tutorial files step by step: the step window, and the pointer at the step's target,
// asked from the editor when the step shows and again while the pointer is up, so it follows
// windows that move and menus that open.
class TutorialPlayer : public QObject {
 public:
  // `walk`: every step is shown and every target asked in turn without waiting for the person,
  // then the player ends (checks a tutorial against a running editor).
  TutorialPlayer(PlayerLink& link, Trace& trace, bool walk);

  void Play(const QString& file);
  void ShowStep(int index);
  void Next();
  void Back();
  // Tells the editor the player ends, closes the link and quits.
  void End();
  // F5 held in the editor: the pointer shows again.
  void F5Notice();

  // How long the pointer stays up after a step shows or after F5, and how often it is placed
  // again meanwhile.
  int PointerShownMs = 8000;
  int RefreshMs = 500;

 private:
  void Locate();
  void Located(int round, std::size_t target, const EditorAnswer& answer);
  void RoundDone();

  PlayerLink& link_;
  Trace& trace_;
  bool walk_;
  std::optional<Tutorial> tutorial_;
  int step_ = -1;
  StepWindow window_;
  PointerWindow pointer_;
  QTimer refresh_;
  QTimer hide_;
  int round_ = 0;
  bool locating_ = false;
  bool pointed_ = false;
  // What the editor said this round: the pointed target disabled, a target not on show.
  bool pointedDisabled_ = false;
  bool sawHidden_ = false;
  bool ended_ = false;
};

}  // namespace gidane
