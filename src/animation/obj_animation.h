#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "animation/obj_frame.h"

namespace zelmor {

// One animation: named frames, what follows them and an optional sound.
class TObjAnimation {
 public:
  // At most kMaxAnimationName characters (SetNom cuts).
  std::string Nom = "Nouvelle Animation";
  // After the last frame, frame 0 of this animation again.
  bool Loop = false;
  // The animation that follows when Loop is false; an invalid index counts as 0.
  int Suivante = 0;
  // The frame at which the sound starts; -1 exactly when there is no sound.
  int NumFrameSon = -1;
  float Vitesse = 1.0f;
  int CurrentFrame = 0;
  std::vector<TObjFrame> Frames;
  // The complete bytes of a WAV file.
  std::string FichierSon;

  void SetNom(std::string_view name);
  bool HasFrames() const { return !Frames.empty(); }
  bool ValidFrame(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < Frames.size();
  }

  // Frees the frames and the sound.
  void Clear();
  // Reads a WAV file into the animation, its sound starting at the frame. A file that cannot be
  // read or is not a RIFF/WAVE sound throws FileError and changes nothing.
  void LoadSound(const std::filesystem::path& file, int frameIndex);
  // The same from bytes already read (they are checked likewise).
  void SetSound(std::string wav, int frameIndex);
  void ClearSound();
  // Removes a frame; the sound follows its frame or goes with it. An invalid index does nothing.
  void DeleteFrame(int index);
};

}  // namespace zelmor
