/*
 * Test helpers for the audio engine: OfflineEngine wraps an AudioEngine with offline output at 48
 * kHz, Open makes a player and waits until it opened or failed, and Render pulls interleaved
 * frames one period at a time, retrying a period until the engine can fill it. The free functions
 * measure sample vectors: the left channel, RMS, the largest step between neighbours, a frequency
 * from zero crossings, and the residual after a least-squares fit of sines.
 */
#include "enginetesting.h"

#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <cmath>

OfflineEngine::OfflineEngine(std::size_t cacheBytesPerTrack) {
  EngineOptions options;
  options.cacheBytesPerTrack = cacheBytesPerTrack;
  options.output = EngineOptions::Output::Offline;
  options.sampleRate = kSampleRate;
  engine = std::make_shared<AudioEngine>(options);
}

// Each connection has connections_ as its context, so destroying the record disconnects it.
PlayerEvents::PlayerEvents(ServerPlayer& player) {
  QObject::connect(&player, &ServerPlayer::OpenComplete, &connections_, [this] { ++opened; });
  QObject::connect(&player, &ServerPlayer::Error, &connections_,
                   [this](int code, const QString& text) { errors.emplace_back(code, text); });
  QObject::connect(&player, &ServerPlayer::Timer, &connections_,
                   [this](double at) { timers.push_back(at); });
}

std::unique_ptr<EnginePlayer> OfflineEngine::Open(const QString& path) {
  auto player = std::make_unique<EnginePlayer>(engine);
  // Local, so its connections end when Open returns: it records only how the open ended.
  PlayerEvents events(*player);
  EXPECT_TRUE(player->SetFileName(path));
  // Either an open or an error ends the wait; the player is returned in both cases, and an error
  // fails the test.
  EXPECT_TRUE(WaitFor([&] { return events.opened + events.errors.size() > 0; }, 20000))
      << path.toStdString();
  EXPECT_TRUE(events.errors.empty())
      << path.toStdString() << ": "
      << (events.errors.empty() ? "" : events.errors[0].second.toStdString());
  return player;
}

// Each period is written at its frame offset times the channel count; 4800 frames make 18 periods
// of 256 and one of 192.
std::vector<float> OfflineEngine::Render(int frames, CueLayout layout) {
  const int channels = OutputChannels(layout);
  std::vector<float> out(static_cast<std::size_t>(frames) * channels);
  for (int done = 0; done < frames;) {
    const int period = std::min(kPeriodFrames, frames - done);
    int tries = 0;
    // A false return means the sound is not ready; the period is retried every millisecond up to
    // 20000 times, and on giving up the frames not rendered stay zero.
    while (!engine->RenderOffline(out.data() + channels * done, period, layout)) {
      if (++tries > 20000) {
        ADD_FAILURE() << "sound was not decoded within 20 s";
        return out;
      }
      QThread::usleep(1000);
    }
    done += period;
  }
  return out;
}

std::vector<float> LeftOf(const std::vector<float>& stereo, std::size_t from, std::size_t count) {
  std::vector<float> left;
  // i counts frames, so from and count are in frames; a trailing odd sample has no frame and is
  // dropped.
  for (std::size_t i = from; i < stereo.size() / 2 && left.size() < count; ++i) {
    left.push_back(stereo[2 * i]);
  }
  return left;
}

double Rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) {
    sum += static_cast<double>(s) * s;
  }
  return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

double MaxStep(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  double step = 0;
  // Each step looks back one sample, so the scan starts at 1 at least; fewer than two samples give
  // 0.
  for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, samples.size()); ++i) {
    step = std::max(step, std::fabs(static_cast<double>(samples[i]) - samples[i - 1]));
  }
  return step;
}

double FrequencyHz(const std::vector<float>& samples, double sampleRate) {
  double first = -1;
  double last = -1;
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      // Linear interpolation of where the rising line crosses zero: -0.25 then 0.75 put it a
      // quarter of the way from i-1 to i.
      const double at = (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
      if (first < 0) {
        first = at;
      } else {
        ++crossings;
      }
      last = at;
    }
  }
  // The first crossing only starts the count; each later one closes a cycle. A 440 Hz tone at 48
  // kHz crosses about every 109.09 frames, so 10 cycles over 1090.9 frames give 440 Hz; under two
  // crossings give 0.
  return crossings > 0 ? crossings * sampleRate / (last - first) : 0;
}

double ThdPlusNoiseDb(const std::vector<float>& samples, double frequencyHz, double sampleRate) {
  return ResidualDb(samples, {frequencyHz}, sampleRate);
}

double ResidualDb(const std::vector<float>& samples, const std::vector<double>& frequenciesHz,
                  double sampleRate) {
  // Least squares for a sine and a cosine of each frequency, and a constant.
  const std::size_t n = 2 * frequenciesHz.size() + 1;
  // One row of the design matrix at sample i: a sine and a cosine per frequency, then the
  // constant, so one frequency gives n = 3.
  const auto basisAt = [&](std::size_t i, std::vector<double>& basis) {
    for (std::size_t k = 0; k < frequenciesHz.size(); ++k) {
      const double phase = 2 * M_PI * frequenciesHz[k] / sampleRate * static_cast<double>(i);
      basis[2 * k] = std::sin(phase);
      basis[2 * k + 1] = std::cos(phase);
    }
    basis[n - 1] = 1.0;
  };
  // Normal equations, augmented: column n holds the sums of each basis value times the sample.
  std::vector<std::vector<double>> m(n, std::vector<double>(n + 1, 0.0));
  std::vector<double> basis(n);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    basisAt(i, basis);
    for (std::size_t r = 0; r < n; ++r) {
      for (std::size_t c = 0; c < n; ++c) {
        m[r][c] += basis[r] * basis[c];
      }
      m[r][n] += basis[r] * samples[i];
    }
  }
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t r = p + 1; r < n; ++r) {
      const double f = m[r][p] / m[p][p];
      for (std::size_t c = p; c <= n; ++c) {
        m[r][c] -= f * m[p][c];
      }
    }
  }
  std::vector<double> x(n);
  for (std::size_t r = n; r-- > 0;) {
    double v = m[r][n];
    for (std::size_t c = r + 1; c < n; ++c) {
      v -= m[r][c] * x[c];
    }
    x[r] = v / m[r][r];
  }
  double residual = 0;
  double signal = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    basisAt(i, basis);
    double fit = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      fit += x[k] * basis[k];
    }
    // The constant is fitted but counted in neither part, so an offset is not noise; a residual a
    // hundredth of the signal gives -20 dB.
    residual += std::pow(samples[i] - fit - x[n - 1], 2);
    signal += fit * fit;
  }
  return 10 * std::log10(residual / signal);
}
