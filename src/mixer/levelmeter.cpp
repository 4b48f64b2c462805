#include "mixer/levelmeter.h"

#include "platform/soundtap.h"

#include <algorithm>
#include <chrono>
#include <cmath>

LevelMeter::LevelMeter(QObject* parent)
    : QObject(parent), clock_([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
      }) {
  connect(&tick_, &QTimer::timeout, this, &LevelMeter::Sample);
  SetQuality(16);
}

void LevelMeter::SetQuality(int eventsPerHalfSecond) {
  intervalMs_ = 500 / std::clamp(eventsPerHalfSecond, 1, 500);
  tick_.setInterval(intervalMs_);
  looksWithoutNews_ = 0;
}

void LevelMeter::Start() {
  Stop();
  lastWritten_ = 0;
  looksWithoutNews_ = 0;
  sinceLook_.invalidate();
  if (tap_) {
    pace_ = tap_->FollowPace(this, [this] { LookAtPace(); });
  }
  if (!pace_) {
    tick_.start(intervalMs_);
  }
}

void LevelMeter::LookAtPace() {
  // A pace a little faster than `quality` asks for still looks at every step.
  constexpr int kPaceSlackMs = 10;
  if (sinceLook_.isValid() && sinceLook_.elapsed() + kPaceSlackMs < intervalMs_) {
    return;
  }
  sinceLook_.start();
  Sample();
}

void LevelMeter::NothingNew() {
  if (++looksWithoutNews_ == kLooksBeforeRest && intervalMs_ < kRestingIntervalMs) {
    tick_.setInterval(kRestingIntervalMs);
  }
  HandOnQuiet();
}

// A look that finds nothing new may only fall between two of the device's periods: silence
// lets the bands fall a step, as silence played would. Only a quiet that lasts is rest.
void LevelMeter::HandOnQuiet() {
  if (atRest_) {
    return;
  }
  atRest_ = clock_() - lastNewsMs_ >= kQuietBeforeRestMs;
  emit dataReady(kSilentDb, atRest_ ? QVector<float>() : QVector<float>(captureFrames_, 0.0f),
                 captureRateHz_);
}

void LevelMeter::Stop() {
  tick_.stop();
  disconnect(pace_);
  pace_ = {};
}

void LevelMeter::Sample() {
  if (!tap_ || tap_->FramesWritten() == lastWritten_) {
    NothingNew();
    return;
  }
  lastWritten_ = tap_->FramesWritten();
  lastNewsMs_ = clock_();
  atRest_ = false;
  if (looksWithoutNews_ >= kLooksBeforeRest) {
    tick_.setInterval(intervalMs_);
  }
  looksWithoutNews_ = 0;
  // The tap's frames that cover captureFrames_ at the capture rate, plus one to interpolate.
  const double step = static_cast<double>(tap_->SampleRate()) / captureRateHz_;
  const int needed = static_cast<int>(std::ceil(captureFrames_ * step)) + 1;
  stereo_.resize(2 * static_cast<std::size_t>(needed));
  const int got = tap_->ReadLatest(stereo_.data(), needed);
  if (got < 2) {
    return;
  }
  QVector<float> mono(std::min(captureFrames_, static_cast<int>((got - 1) / step) + 1));
  float peak = 0;
  // The last sample falls on the newest frame.
  const double first = got - 1 - (mono.size() - 1) * step;
  for (int i = 0; i < mono.size(); ++i) {
    const double at = std::max(0.0, first + i * step);
    const int left = static_cast<int>(at);
    const int right = std::min(left + 1, got - 1);
    const float fraction = static_cast<float>(at - left);
    const float a = 0.5f * (stereo_[2 * left] + stereo_[2 * left + 1]);
    const float b = 0.5f * (stereo_[2 * right] + stereo_[2 * right + 1]);
    mono[i] = a + (b - a) * fraction;
    peak = std::max(peak, std::abs(mono[i]));
  }
  const double peakDb = peak > 0 ? std::max<double>(kSilentDb, 20 * std::log10(peak)) : kSilentDb;
  emit dataReady(std::round(peakDb * resolution_) / resolution_, mono, captureRateHz_);
}
