// The engine's parts on their own: the command queue, FFmpeg's error texts, metafiles, MIDI
// timing, the decode cache, the count of MPEG audio frames and the audio-thread guard.

#include "audiofixtures.h"

#include "engine/decode/averror.h"
#include "engine/decode/decodecache.h"
#include "engine/decode/metafile.h"
#include "engine/decode/miditiming.h"
#include "engine/decode/mpegaudioscan.h"
#include "engine/mix/spscqueue.h"
#include "engine/realtimeguard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
}

namespace {

TEST(SpscQueue, KeepsOrderAcrossThreadsAndRefusesWhenFull) {
  SpscQueue<std::uint64_t, 64> queue;
  constexpr std::uint64_t kItems = 200000;
  std::thread producer([&] {
    for (std::uint64_t i = 1; i <= kItems;) {
      if (queue.Push(i)) {
        ++i;
      } else {
        std::this_thread::yield();
      }
    }
  });
  std::uint64_t expected = 1;
  while (expected <= kItems) {
    std::uint64_t item = 0;
    if (queue.Pop(item)) {
      ASSERT_EQ(item, expected);
      ++expected;
    }
  }
  producer.join();
  for (std::uint64_t i = 0; i < 64; ++i) {
    ASSERT_TRUE(queue.Push(i));
  }
  EXPECT_FALSE(queue.Push(64));
}

TEST(AvErrorText, GivesFfmpegsWordsOrTheNumber) {
  EXPECT_EQ(AvErrorText(AVERROR(ENOENT)), "No such file or directory");
  EXPECT_EQ(AvErrorText(AVERROR_INVALIDDATA), "Invalid data found when processing input");
  EXPECT_FALSE(AvErrorText(-123456789).isEmpty());
}

TEST(Metafile, LocalEntriesInOrder) {
  const QString target = fixtures::Write("entry.wav", "x");
  const QString url = QUrl::fromLocalFile(target).toString();
  const struct {
    const char* name;
    QByteArray text;
    QString expected;
  } cases[] = {
      {"list.ram", "rtsp://a.invalid/x.rm\r\nhttp://b.invalid/y\r\nentry.wav\r\n", target},
      {"list.rmm", ("--stop--\n" + url).toUtf8(), ""},
      {"list.ram", ("# note\n" + url + "\n").toUtf8(), target},
      {"list.ram", "missing.wav\n/etc\n", ""},
      {"list.asx",
       "<ASX><Entry><Ref HREF='http://a.invalid/x'/><REF href=\"entry.wav\"/></Entry></ASX>",
       target},
      {"list.asx", "<asx><ref href=\"e&amp;.wav\"/></asx>", ""},
  };
  for (const auto& c : cases) {
    const QString path = fixtures::Write(c.name, c.text);
    EXPECT_EQ(LocalEntries(path, c.text).value(0), c.expected) << c.text.toStdString();
  }
  EXPECT_TRUE(IsTextMetafile("ram", "rtsp://x"));
  EXPECT_FALSE(IsTextMetafile("ram", ".RMF\0\0"));
  EXPECT_FALSE(IsTextMetafile("asx", QByteArray::fromHex("3026b2758e66cf11a6d9")));
  EXPECT_FALSE(IsTextMetafile("mp3", "text"));
}

TEST(MidiTiming, ATempoOfZeroTakesTheShortestBeat) {
  // Tempo 0, one note of 480 ticks at 480 ticks a beat.
  const QByteArray track = QByteArray::fromHex(
      "00ff5103000000"
      "00903c64"
      "8360803c00"
      "00ff2f00");
  QByteArray smf = QByteArray("MThd") + QByteArray::fromHex("000000060000000101e0") + "MTrk";
  for (int shift : {24, 16, 8, 0}) {
    smf += static_cast<char>((track.size() >> shift) & 0xff);
  }
  const std::optional<MidiTiming> timing = MidiTiming::Parse(smf + track);
  ASSERT_TRUE(timing);
  EXPECT_DOUBLE_EQ(timing->DurationSeconds(), 1e-6);  // one beat of a microsecond
  EXPECT_GE(timing->TickAt(3600.0), 0);               // an hour of such beats still counts
}

TEST(MidiTiming, FollowsTempoChanges) {
  // 96 ticks per beat; tempo 120 bpm, at tick 192 a change to 60 bpm; last event at tick 384.
  const QByteArray track = QByteArray::fromHex(
      "00ff510307a120"    // 500000 us per beat
      "8140ff51030f4240"  // 192 ticks later: 1000000 us per beat
      "8140ff2f00");      // 192 ticks later: end
  QByteArray smf = QByteArray::fromHex("4d546864000000060000000100604d54726b000000");
  smf += static_cast<char>(track.size());
  smf += track;
  const auto timing = MidiTiming::Parse(smf);
  ASSERT_TRUE(timing);
  EXPECT_DOUBLE_EQ(timing->DurationSeconds(), 1.0 + 2.0);
  EXPECT_EQ(timing->TickAt(1.0), 192);
  EXPECT_EQ(timing->TickAt(2.0), 288);
  EXPECT_FALSE(MidiTiming::Parse(smf.left(smf.size() - 3)));
  EXPECT_FALSE(MidiTiming::Parse("MThd"));
  QByteArray rmid = "RIFF" + QByteArray(4, '\0') + "RMIDdata" + QByteArray(1, char(smf.size())) +
                    QByteArray(3, '\0') + smf;
  EXPECT_EQ(ExtractStandardMidi(rmid), smf);
  EXPECT_TRUE(ExtractStandardMidi("RIFF....WAVEfmt ").isEmpty());
}

TEST(DecodeCache, ReaderNeverSeesAChunkBeingReplaced) {
  // Four slots for many chunks: the loader keeps evicting while the reader copies. Every frame
  // of chunk c holds the value c, so a torn copy would mix values.
  DecodeCache cache(DecodeCache::kChunkFrames * 64, DecodeCache::kChunkBytes * 4);
  ASSERT_EQ(cache.SlotCount(), 4);
  std::atomic<bool> done{false};
  std::thread loader([&] {
    std::vector<float> samples(DecodeCache::kChunkFrames * 2);
    for (int round = 0; round < 200; ++round) {
      for (std::int64_t chunk = 0; chunk < 8; ++chunk) {
        std::fill(samples.begin(), samples.end(), static_cast<float>(chunk));
        cache.Store(chunk, samples.data(), DecodeCache::kChunkFrames, 100, -1, -1, 100);
      }
    }
    done = true;
  });
  std::vector<float> copy(512 * 2);
  int copies = 0;
  while (!done) {
    for (std::int64_t chunk = 0; chunk < 8; ++chunk) {
      realtime::Scope audioThread;
      const int copied = cache.Copy(chunk * DecodeCache::kChunkFrames + 100, copy.data(), 512);
      for (int i = 0; i < copied * 2; ++i) {
        ASSERT_EQ(copy[i], static_cast<float>(chunk));
      }
      copies += copied > 0;
    }
  }
  loader.join();
  EXPECT_GT(copies, 0);
  EXPECT_TRUE(cache.Contains(DecodeCache::kChunkFrames * 7, 10));
  EXPECT_FALSE(cache.Contains(DecodeCache::kChunkFrames * 20, 10));
  cache.MarkEnd(DecodeCache::kChunkFrames * 7 + 5);
  EXPECT_TRUE(cache.Contains(DecodeCache::kChunkFrames * 7, 10000));  // nothing after the end
}

// Resident memory of this process, from the kernel's own count.
std::int64_t ResidentBytes() {
  QFile status("/proc/self/statm");
  if (!status.open(QIODevice::ReadOnly)) {
    return -1;
  }
  return status.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

TEST(DecodeCache, MakesTheRestOfTheSongResidentWithoutTouchingWhatItHolds) {
  // 256 slots (8 MB); two are filled, and the song needs 200.
  DecodeCache cache(DecodeCache::kChunkFrames * 1000, DecodeCache::kChunkBytes * 256);
  std::vector<float> samples(DecodeCache::kChunkFrames * 2);
  for (std::int64_t chunk = 0; chunk < 2; ++chunk) {
    std::fill(samples.begin(), samples.end(), static_cast<float>(chunk + 1));
    ASSERT_TRUE(cache.Store(chunk, samples.data(), DecodeCache::kChunkFrames, 0, 0, 0, 0));
  }
  const std::int64_t before = ResidentBytes();
  const std::int64_t songFrames = DecodeCache::kChunkFrames * 200;
  int passes = 0;
  while (cache.MakeResident(songFrames)) {
    ++passes;
  }
  EXPECT_GE(passes, 2);  // a large page at a time
  EXPECT_FALSE(cache.MakeResident(songFrames));
  EXPECT_GE(ResidentBytes() - before, 150 * static_cast<std::int64_t>(DecodeCache::kChunkBytes));

  std::vector<float> copy(DecodeCache::kChunkFrames * 2 * 3);
  std::fill(samples.begin(), samples.end(), 3.0f);
  ASSERT_TRUE(cache.Store(2, samples.data(), DecodeCache::kChunkFrames, 0, 0, 0, 0));
  ASSERT_EQ(cache.Copy(0, copy.data(), DecodeCache::kChunkFrames * 3),
            DecodeCache::kChunkFrames * 3);
  for (int chunk = 0; chunk < 3; ++chunk) {
    EXPECT_EQ(copy[chunk * DecodeCache::kChunkFrames * 2], chunk + 1);
    EXPECT_EQ(copy[(chunk + 1) * DecodeCache::kChunkFrames * 2 - 1], chunk + 1);
  }
}

#ifndef NDEBUG
// The count goes a window at a time, so its caller can stop between windows; a file cut short
// since its size was taken ends the count where its bytes end, with one read, not one a byte.
TEST(MpegAudioScan, CountsAWindowAtATimeAndStopsWhereTheBytesEnd) {
  QFile file(fixtures::Ffmpeg(
      "scan-30s.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=30",
                       "-ac", "2", "-b:a", "320k", "-write_xing", "0", "-f", "mp3"}));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const auto size = static_cast<std::uint64_t>(bytes.size());
  int reads = 0;
  const ReadAt read = [&](std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
    ++reads;
    const std::size_t given = offset < size ? std::min<std::size_t>(count, size - offset) : 0;
    std::memcpy(buffer, bytes.constData() + std::min(offset, size), given);
    return given;
  };
  MpegAudioScan whole(read, size);
  int steps = 1;
  while (whole.Step()) {
    ++steps;
  }
  EXPECT_GE(steps, 2);  // more than a megabyte
  EXPECT_NEAR(whole.Seconds(), 30, 0.1);

  MpegAudioScan cut(read, 10 * size);
  reads = 0;
  while (cut.Step()) {
  }
  EXPECT_NEAR(cut.Seconds(), 30, 0.1);
  EXPECT_LE(reads, 4);
}

TEST(RealtimeGuardDeathTest, BlockingCallOnTheAudioThreadStops) {
  EXPECT_DEATH(
      {
        realtime::Scope audioThread;
        DecodeCache cache(100, DecodeCache::kChunkBytes * 4);
        std::vector<float> samples(DecodeCache::kChunkFrames * 2);
        cache.Store(0, samples.data(), 10, 0, 0, 0, -1);
      },
      "blocking call made on the audio thread");
}
#endif

}  // namespace
