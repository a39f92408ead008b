#pragma once

#include <QIcon>

#include <vector>

namespace zelmor {

class AnimationPlayback;
class Dialogs;
class EditorSession;
struct TPlacement;

// Images of the animation tree's nodes in the main window's button strip: animation without
// sound, frame, animation with sound, the frame that starts the sound.
inline constexpr int kNodeImages = 21;

// What the animation window needs of the main window that owns it.
class AnimationWindowHost {
 public:
  virtual ~AnimationWindowHost() = default;
  virtual EditorSession& Session() = 0;
  virtual Dialogs& UserDialogs() = 0;
  // The main window's button strip.
  virtual const std::vector<QIcon>& ImageListBoutons() const = 0;
  // Where the animation window stands (the options' PlaceAnim).
  virtual TPlacement& PlaceAnim() = 0;
  // The main window's animation button: shows or hides the window.
  virtual void ToolButton_AnimClick() = 0;
  // Puts the main window's animation button down or up.
  virtual void SetAnimButton(bool down) = 0;
  // Whether playback runs (the frame loop advances it while the window is shown).
  virtual AnimationPlayback& Playback() = 0;
};

}  // namespace zelmor
