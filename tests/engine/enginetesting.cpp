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

PlayerEvents::PlayerEvents(ServerPlayer& player) {
  QObject::connect(&player, &ServerPlayer::OpenComplete, &connections_, [this] { ++opened; });
  QObject::connect(&player, &ServerPlayer::Error, &connections_,
                   [this](int code, const QString& text) { errors.emplace_back(code, text); });
  QObject::connect(&player, &ServerPlayer::Timer, &connections_,
                   [this](double at) { timers.push_back(at); });
}

std::unique_ptr<EnginePlayer> OfflineEngine::Open(const QString& path) {
  auto player = std::make_unique<EnginePlayer>(engine);
  PlayerEvents events(*player);
  EXPECT_TRUE(player->SetFileName(path));
  EXPECT_TRUE(WaitFor([&] { return events.opened + events.errors.size() > 0; }, 20000))
      << path.toStdString();
  EXPECT_TRUE(events.errors.empty())
      << path.toStdString() << ": "
      << (events.errors.empty() ? "" : events.errors[0].second.toStdString());
  return player;
}

std::vector<float> OfflineEngine::Render(int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames) * 2);
  for (int done = 0; done < frames;) {
    const int period = std::min(kPeriodFrames, frames - done);
    int tries = 0;
    while (!engine->RenderOffline(out.data() + 2 * done, period)) {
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
      const double at = (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
      if (first < 0) {
        first = at;
      } else {
        ++crossings;
      }
      last = at;
    }
  }
  return crossings > 0 ? crossings * sampleRate / (last - first) : 0;
}

double ThdPlusNoiseDb(const std::vector<float>& samples, double frequencyHz, double sampleRate) {
  // Least squares for a*sin + b*cos + c.
  double m[3][4] = {};
  const double w = 2 * M_PI * frequencyHz / sampleRate;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double basis[3] = {std::sin(w * i), std::cos(w * i), 1.0};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        m[r][c] += basis[r] * basis[c];
      }
      m[r][3] += basis[r] * samples[i];
    }
  }
  for (int p = 0; p < 3; ++p) {
    for (int r = p + 1; r < 3; ++r) {
      const double f = m[r][p] / m[p][p];
      for (int c = p; c < 4; ++c) {
        m[r][c] -= f * m[p][c];
      }
    }
  }
  double x[3];
  for (int r = 2; r >= 0; --r) {
    double v = m[r][3];
    for (int c = r + 1; c < 3; ++c) {
      v -= m[r][c] * x[c];
    }
    x[r] = v / m[r][r];
  }
  double residual = 0;
  double signal = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double fit = x[0] * std::sin(w * i) + x[1] * std::cos(w * i);
    residual += std::pow(samples[i] - fit - x[2], 2);
    signal += fit * fit;
  }
  return 10 * std::log10(residual / signal);
}
