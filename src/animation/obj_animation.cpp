/*
 * Edits one animation's name, frames and WAV sound, keeping NumFrameSon at -1 whenever FichierSon
 * is cleared and shifting it when an earlier frame goes.
 */
#include "animation/obj_animation.h"

#include <stdexcept>

#include "animation/animation_names.h"
#include "animation/wav_check.h"
#include "base/file_error.h"

namespace zelmor {

void TObjAnimation::SetNom(std::string_view name) {
  Nom = FirstCharacters(name, kMaxAnimationName);
}

void TObjAnimation::Clear() {
  Frames.clear();
  CurrentFrame = 0;
  ClearSound();
}

void TObjAnimation::LoadSound(const std::filesystem::path& file, int frameIndex) {
  if (frameIndex < 0) throw std::invalid_argument("a sound starts at a frame index of 0 or more");
  // Reading comes first, so if it throws, neither field has been assigned yet.
  FichierSon = ReadWavFile(file);
  NumFrameSon = frameIndex;
}

void TObjAnimation::SetSound(std::string wav, int frameIndex) {
  if (frameIndex < 0) throw std::invalid_argument("a sound starts at a frame index of 0 or more");
  std::string fault;
  // The bytes are checked before they are moved in, so rejected bytes leave the old sound
  // untouched.
  if (!ParseWav(wav, &fault)) throw FileError("", "the sound is not a WAV sound: " + fault);
  FichierSon = std::move(wav);
  NumFrameSon = frameIndex;
}

void TObjAnimation::ClearSound() {
  FichierSon.clear();
  NumFrameSon = -1;
}

void TObjAnimation::DeleteFrame(int index) {
  if (!ValidFrame(index)) return;
  // Example: with the sound at frame 3, deleting frame 1 moves it to 2, while deleting frame 3
  // drops the sound.
  if (index == NumFrameSon)
    ClearSound();
  else if (index < NumFrameSon)
    --NumFrameSon;
  CurrentFrame = 0;
  Frames.erase(Frames.begin() + index);
}

}  // namespace zelmor
