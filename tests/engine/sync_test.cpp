// Sync on the offline render path: two decks of click tracks whose beats fall on known frames,
// the clicks of one in the left channel and of the other in the right, so each deck's beats are
// found again in the master as heard.

#include "audiofixtures.h"
#include "engine/mix/phaselock.h"
#include "enginetesting.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr int kRate = OfflineEngine::kSampleRate;
enum Side { Left = 0, Right = 1 };

// A 16-bit stereo WAV of `beats` beats `beatFrames` apart at `sampleRate`, a click on each beat
// in one channel: a 2 kHz burst at full strength from its first frame, gone within 4 ms. It loops
// seamlessly, so a looping player plays an endless song on a steady grid anchored at 0.
QString ClickTrack(const QString& name, int sampleRate, int beatFrames, int beats, Side side) {
  const int frames = beatFrames * beats;
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  for (int frame = 0; frame < frames; ++frame) {
    const double seconds = static_cast<double>(frame % beatFrames) / sampleRate;
    const double click =
        seconds < 0.004 ? 0.5 * std::cos(2 * M_PI * 2000 * seconds) * (1 - seconds / 0.004) : 0.0;
    const auto sample = static_cast<qint16>(std::lround(click * 32767));
    out << (side == Left ? sample : qint16{0}) << (side == Right ? sample : qint16{0});
  }
  QByteArray wav;
  QDataStream header(&wav, QIODevice::WriteOnly);
  header.setByteOrder(QDataStream::LittleEndian);
  header.writeRawData("RIFF", 4);
  header << static_cast<quint32>(36 + data.size());
  header.writeRawData("WAVEfmt ", 8);
  header << quint32{16} << quint16{1} << quint16{2} << static_cast<quint32>(sampleRate)
         << static_cast<quint32>(sampleRate * 4) << quint16{4} << quint16{16};
  header.writeRawData("data", 4);
  header << static_cast<quint32>(data.size());
  return fixtures::Write(name, wav + data);
}

// Output frames where a click begins in one channel: the signal rises past a threshold after at
// least 50 ms below it.
std::vector<std::int64_t> Onsets(const std::vector<float>& stereo, Side side,
                                 std::int64_t firstFrame) {
  std::vector<std::int64_t> onsets;
  std::int64_t quietSince = -kRate;
  const auto frames = static_cast<std::int64_t>(stereo.size() / 2);
  for (std::int64_t frame = 0; frame < frames; ++frame) {
    if (std::abs(stereo[static_cast<std::size_t>(2 * frame + side)]) < 0.1f) {
      continue;
    }
    if (frame - quietSince > kRate / 20) {
      onsets.push_back(firstFrame + frame);
    }
    quietSince = frame;
  }
  return onsets;
}

// The largest distance, in milliseconds, from a follower's click to the nearest leader's click.
double WorstPhaseErrorMs(const std::vector<std::int64_t>& follower,
                         const std::vector<std::int64_t>& leader) {
  double worst = 0;
  for (const std::int64_t onset : follower) {
    const auto next = std::lower_bound(leader.begin(), leader.end(), onset);
    std::int64_t nearest = INT64_MAX;
    if (next != leader.end()) {
      nearest = *next - onset;
    }
    if (next != leader.begin()) {
      nearest = std::min(nearest, onset - *std::prev(next));
    }
    worst = std::max(worst, 1000.0 * static_cast<double>(nearest) / kRate);
  }
  return worst;
}

// Deck A at 124 BPM (15000 frames a beat at 31 kHz), deck B at 128 BPM (22500 frames at 48 kHz).
struct TwoDecks {
  static constexpr double kTempoA = 124;
  static constexpr double kTempoB = 128;

  explicit TwoDecks(bool keyLock) {
    a = offline.Open(ClickTrack("a124.wav", 31000, 15000, 8, Left));
    b = offline.Open(ClickTrack("b128.wav", kRate, 22500, 8, Right));
    for (EnginePlayer* player : {a.get(), b.get()}) {
      EXPECT_TRUE(player->SetPresetOption(true));
    }
    EXPECT_TRUE(a->SetBeatGrid(60 / kTempoA, 0));
    EXPECT_TRUE(b->SetBeatGrid(60 / kTempoB, 0));
    EXPECT_TRUE(b->SetKeyLock(keyLock));
  }

  // Renders `seconds` and returns each deck's clicks in it.
  void Render(double seconds) {
    const auto frames = static_cast<int>(seconds * kRate);
    const std::vector<float> out = offline.Render(frames);
    const std::vector<std::int64_t> left = Onsets(out, Left, rendered);
    const std::vector<std::int64_t> right = Onsets(out, Right, rendered);
    clicksA.assign(left.begin(), left.end());
    clicksB.assign(right.begin(), right.end());
    rendered += frames;
  }

  OfflineEngine offline;
  std::unique_ptr<EnginePlayer> a;
  std::unique_ptr<EnginePlayer> b;
  std::int64_t rendered = 0;
  std::vector<std::int64_t> clicksA;
  std::vector<std::int64_t> clicksB;
};

struct SyncCase {
  const char* name;
  bool keyLock;
};

class SyncTest : public ::testing::TestWithParam<SyncCase> {};

// Deck B plays out of phase and at its own tempo; Sync pulls it to deck A's tempo and beats
// within a bar, and it stays there.
TEST_P(SyncTest, PlayingDeckIsPulledIntoPhaseWithinABarAndStaysThere) {
  TwoDecks decks(GetParam().keyLock);
  ASSERT_TRUE(decks.a->Run());
  decks.Render(1.0);
  ASSERT_TRUE(decks.b->SetPosition(0.2));  // well off deck A's beat
  // Its pitch is a touch off normal, so key lock plays the stretched path before Sync as after.
  ASSERT_TRUE(decks.b->SetRate(1.01));
  ASSERT_TRUE(decks.b->Run());
  decks.Render(2.0);
  ASSERT_GT(WorstPhaseErrorMs(decks.clicksB, decks.clicksA), 50.0);

  ASSERT_TRUE(decks.b->FollowBeats(decks.a.get()));
  decks.Render(4 * 60 / TwoDecks::kTempoA);  // one bar of deck A
  decks.Render(10.0);
  ASSERT_GE(decks.clicksB.size(), 20u);
  EXPECT_LE(WorstPhaseErrorMs(decks.clicksB, decks.clicksA), 2.0);

  // Five minutes on, the phase has not drifted.
  double worst = 0;
  for (int minute = 0; minute < 5; ++minute) {
    decks.Render(60.0);
    worst = std::max(worst, WorstPhaseErrorMs(decks.clicksB, decks.clicksA));
  }
  EXPECT_LE(worst, 2.0);
  RecordProperty("worst_phase_error_us", static_cast<int>(worst * 1000));
}

// Deck B, synced while standing on a beat, starts on deck A's next beat, in phase.
TEST_P(SyncTest, StandingDeckStartsOnTheLeadersBeat) {
  TwoDecks decks(GetParam().keyLock);
  ASSERT_TRUE(decks.a->Run());
  decks.Render(1.13);
  ASSERT_TRUE(decks.b->FollowBeats(decks.a.get()));
  ASSERT_TRUE(decks.b->Run());
  decks.Render(5.0);
  ASSERT_GE(decks.clicksB.size(), 8u);
  const std::int64_t waited = decks.clicksB.front() - (decks.rendered - 5 * kRate);
  EXPECT_LT(waited, 60 * kRate / 124 + kRate / 100) << "waits no longer than a beat";
  EXPECT_LE(WorstPhaseErrorMs(decks.clicksB, decks.clicksA), 2.0);
}

// Automix's beat-matched start: the incoming deck, synced and standing on its first downbeat, is
// told to run at the output frame where the outgoing deck reaches its next downbeat, read off
// the outgoing player's clock; its first click lands on that downbeat.
TEST_P(SyncTest, AStartAtAnOutputFrameLandsOnTheOutgoingDownbeat) {
  TwoDecks decks(GetParam().keyLock);
  ASSERT_TRUE(decks.a->Run());
  decks.Render(3.07);
  ASSERT_TRUE(decks.b->FollowBeats(decks.a.get()));
  const std::optional<ServerPlayer::PlayClock> clock = decks.a->Clock();
  ASSERT_TRUE(clock);
  const double bar = 4 * 60 / TwoDecks::kTempoA;
  const double landing = std::ceil((clock->positionSeconds + 0.2) / bar) * bar;
  const std::int64_t frame = clock->outputFrame + std::llround((landing - clock->positionSeconds) /
                                                               clock->songSecondsPerFrame);
  ASSERT_TRUE(decks.b->RunAtFrame(frame));
  decks.Render(4.0);
  ASSERT_FALSE(decks.clicksB.empty());
  // Deck A plays from output frame 0 at its own speed: its downbeats fall every bar from there.
  const double downbeatFrame = landing * kRate;
  const double landedMs = 1000.0 * (decks.clicksB.front() - downbeatFrame) / kRate;
  EXPECT_LE(std::abs(landedMs), 5.0);
  RecordProperty("landing_error_us", static_cast<int>(landedMs * 1000));
  EXPECT_LE(WorstPhaseErrorMs(decks.clicksB, decks.clicksA), 2.0);
}

INSTANTIATE_TEST_SUITE_P(KeyLock, SyncTest,
                         ::testing::Values(SyncCase{"KeyLockOff", false},
                                           SyncCase{"KeyLockOn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
  double followerBeat, leaderBeat, ratio, error;
};

TEST(PhaseLockTest, PhaseErrorIsMeasuredOverTheSlowerDecksBeat) {
  const ErrorCase cases[] = {
      {10.25, 3.0, 1, 0.25},   // a quarter beat ahead
      {10.75, 3.0, 1, -0.25},  // a quarter beat behind
      {21.1, 10.0, 2, 0.1},    // two follower beats to one: a follower beat repeats
      {20.6, 10.0, 2, -0.4},   //
      {5.4, 10.0, 0.5, -0.1},  // one follower beat to two: half a follower beat repeats
      {5.0, 11.0, 0.5, 0.0},   // on the leader's odd beat is on a beat too
  };
  for (const ErrorCase& c : cases) {
    EXPECT_NEAR(phaselock::PhaseError(c.followerBeat, c.leaderBeat, c.ratio), c.error, 1e-9)
        << c.followerBeat << " against " << c.leaderBeat;
  }
  EXPECT_DOUBLE_EQ(phaselock::BeatRatio(174.0 / 87), 0.5);  // 87 follows 174 beat for two
  EXPECT_DOUBLE_EQ(phaselock::BeatRatio(87.0 / 174), 2.0);
  EXPECT_DOUBLE_EQ(phaselock::BeatRatio(124.0 / 128), 1.0);
  EXPECT_DOUBLE_EQ(phaselock::NudgedSpeed(1.0, 1.0), 1 - PhaseLock::kMaxNudge);
}

}  // namespace
