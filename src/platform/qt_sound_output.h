#pragma once

#include <memory>
#include <string_view>

#include <QByteArray>
#include <QObject>

#include "animation/sound_output.h"

class QAudioSink;
class QBuffer;

namespace zelmor {

// Plays an animation's WAV image from memory through Qt Multimedia: the samples are fed to an
// audio sink from a buffer, so no file is written. Without an audio device, or for a sample
// format the device does not take, nothing is played.
class QtSoundOutput final : public QObject, public SoundOutput {
 public:
  explicit QtSoundOutput(QObject* parent = nullptr);
  ~QtSoundOutput() override;

  void Play(std::string_view wav) override;
  void StopAll() override;

  // Whether a sound is being played (for tests and the status of the window).
  bool Playing() const;

 private:
  QByteArray samples_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QAudioSink> sink_;  // destroyed before the buffer it reads
};

}  // namespace zelmor
