#include "platform/qt_sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QtDebug>

#include "animation/wav_check.h"

namespace zelmor {

namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;

// The Qt sample format of a WAV's samples; 24-bit samples are widened to 32 bits.
QAudioFormat::SampleFormat SampleFormatOf(const WavInfo& info) {
  if (info.encoding == kFloat && info.bitsPerSample == 32) return QAudioFormat::Float;
  if (info.encoding != kPcm) return QAudioFormat::Unknown;
  switch (info.bitsPerSample) {
    case 8:
      return QAudioFormat::UInt8;
    case 16:
      return QAudioFormat::Int16;
    case 24:
    case 32:
      return QAudioFormat::Int32;
    default:
      return QAudioFormat::Unknown;
  }
}

QByteArray Samples(std::string_view data, const WavInfo& info) {
  if (info.bitsPerSample != 24) return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
  QByteArray wide;
  wide.reserve(static_cast<qsizetype>(data.size() / 3 * 4));
  for (std::size_t i = 0; i + 3 <= data.size(); i += 3) {
    wide.append('\0');  // little-endian: the low byte of the 32-bit sample
    wide.append(data.data() + i, 3);
  }
  return wide;
}

}  // namespace

QtSoundOutput::QtSoundOutput(QObject* parent) : QObject(parent) {}

QtSoundOutput::~QtSoundOutput() {
  StopAll();
}

void QtSoundOutput::Play(std::string_view wav) {
  StopAll();  // a new sound replaces the one playing
  const std::optional<WavInfo> info = ParseWav(wav);
  if (!info) return;  // refused when chosen; a damaged file's sound is not played
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return;
  QAudioFormat format;
  format.setSampleRate(static_cast<int>(info->sampleRate));
  format.setChannelCount(info->channels);
  format.setSampleFormat(SampleFormatOf(*info));
  if (format.sampleFormat() == QAudioFormat::Unknown || !device.isFormatSupported(format)) {
    qWarning(
        "zelmor: the audio device does not play this sound's format (%u Hz, %u channels, "
        "%u bits)",
        info->sampleRate, info->channels, info->bitsPerSample);
    return;
  }
  samples_ = Samples(wav.substr(info->dataOffset, info->dataSize), *info);
  buffer_ = std::make_unique<QBuffer>(&samples_);
  buffer_->open(QIODevice::ReadOnly);
  sink_ = std::make_unique<QAudioSink>(device, format);
  // At the end of the samples the sink goes idle: stop it so the device is released.
  connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
    if (state == QAudio::IdleState && sink_) sink_->stop();
  });
  sink_->start(buffer_.get());
}

void QtSoundOutput::StopAll() {
  if (sink_) {
    sink_->disconnect(this);
    sink_->stop();
  }
  sink_.reset();
  buffer_.reset();
  samples_.clear();
}

bool QtSoundOutput::Playing() const {
  return sink_ && sink_->state() == QAudio::ActiveState;
}

}  // namespace zelmor
