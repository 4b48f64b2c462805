/*
 * Tests AnalysisService, which analyses the songs given to SetOrder on a worker thread and keeps
 * the results in an AnalysisCache under a temporary folder. The service's opener is replaced by
 * one that records each path it is asked for in opened_ and, depending on the file's name, returns
 * in-memory sound, fails, throws, breaks off, never ends or waits on a gate. The tests share state
 * with the worker only through atomics and lists held by shared pointers. They wait by polling
 * with WaitFor until DoneCount matches WantedCount or a result appears. Then opened_ shows which
 * songs were decoded and which came from the cache.
 */
#include "analysis/analysisservice.h"
#include "analysis/memorysound.h"
#include "analysis/songanalysis.h"
#include "platform/localpath.h"
#include "support/testfiles.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <new>

namespace {

// A low rate keeps each one-second test sound short: 8000 frames per channel.
constexpr int kSampleRate = 8000;

// Sound that never ends, counting what was read of it.
class EndlessSound : public AudioDecoder {
public:
  // The read counter is shared with the test, which polls it from its own thread, so it is atomic
  // and held by a pointer that outlives the decoder.
  explicit EndlessSound(std::shared_ptr<std::atomic<long>> reads) : reads_(std::move(reads)) {
    info_.sampleRate = kSampleRate;
  }
  const StreamInfo& Info() const override { return info_; }
  // Fills the whole request with a constant level and always returns every frame asked for, so
  // only the service itself can stop the analysis.
  int Read(float* interleavedStereo, int frames) override {
    std::fill_n(interleavedStereo, 2 * frames, 0.1f);
    ++*reads_;
    return frames;
  }
  bool Seek(std::int64_t) override { return false; }

private:
  StreamInfo info_;
  std::shared_ptr<std::atomic<long>> reads_;
};

// A second of sound that breaks off halfway, as a file on a stick pulled while it is read.
class BrokenOffSound : public MemorySound {
public:
  explicit BrokenOffSound(std::vector<float> stereo)
      : MemorySound(std::move(stereo), kSampleRate) {}
  // Once at least half a second has been read, every later read returns 0 and sets the failure;
  // reaching the end of the sound returns 0 too, and only the failure tells the two apart.
  int Read(float* interleavedStereo, int frames) override {
    if (readFrames_ >= kSampleRate / 2) {
      failure_ = DecodeFailure{"Input/output error"};
      return 0;
    }
    const int read = MemorySound::Read(interleavedStereo, frames);
    readFrames_ += read;
    return read;
  }
  std::optional<DecodeFailure> Failure() const override { return failure_; }

private:
  int readFrames_ = 0;
  std::optional<DecodeFailure> failure_;
};

// A second of sound that holds its first read until the gate opens.
class GatedSound : public MemorySound {
public:
  GatedSound(std::vector<float> stereo, std::shared_ptr<std::atomic<bool>> open)
      : MemorySound(std::move(stereo), kSampleRate), open_(std::move(open)) {}
  // Checks the gate on every read; the test never closes it again once open, so only the first
  // read waits in practice.
  int Read(float* interleavedStereo, int frames) override {
    while (!*open_) {
      QThread::msleep(1);
    }
    return MemorySound::Read(interleavedStereo, frames);
  }

private:
  std::shared_ptr<std::atomic<bool>> open_;
};

class AnalysisServiceTest : public ::testing::Test {
protected:
  // The file's size sets the sine's level, so the default five bytes and any other content give
  // different loudnesses.
  QString Song(const QString& name, const QByteArray& bytes = "sound") {
    return WriteTestFile(folder_.filePath(name), bytes);
  }
  QString CacheFolder() const { return folder_.filePath("cache/Korvel/analysis"); }

  // A service whose songs are a second of a sine, its level given by the file's size, so a
  // changed file sounds different. Files named "bad*" cannot be opened, "throw*" make the
  // opener throw, "broken*" break off halfway while breakOff_ holds, "endless*" never end and
  // "gated*" wait for gate_.
  std::unique_ptr<AnalysisService> MakeService(QString cacheFolder = QString()) {
    // The opener captures the shared pointers by copy, so the worker thread keeps them alive and
    // sees the changes the test makes to the flags.
    return std::make_unique<AnalysisService>(
        cacheFolder.isEmpty() ? CacheFolder() : cacheFolder,
        [opened = opened_, breakOff = breakOff_, gate = gate_, reads = reads_](
            const QString& path, QString& error) -> std::unique_ptr<AudioDecoder> {
          // Every request is recorded, including failed ones, so opened_ tells decoded songs from
          // those taken from the cache.
          opened->append(path);
          const QString name = QFileInfo(path).fileName();
          if (name.startsWith("bad")) {
            error = "not a song";
            return nullptr;
          }
          // An exception from the opener; the throw test expects the song to count as done,
          // without a result, and the worker to carry on.
          if (name.startsWith("throw")) {
            throw std::bad_alloc();
          }
          if (name.startsWith("endless")) {
            return std::make_unique<EndlessSound>(reads);
          }
          // The level is 0.01 per byte: the default five bytes give 0.05 and the 26 bytes of "a
          // longer sound than before" give 0.26, so a changed size changes the loudness.
          const double amplitude = 0.01 * static_cast<double>(QFileInfo(path).size());
          std::vector<float> stereo(2 * kSampleRate);
          for (std::size_t i = 0; i < stereo.size(); ++i) {
            // The integer i / 2 gives both channels of a frame the same value, so the sine
            // advances 0.3 radians per frame.
            stereo[i] = static_cast<float>(amplitude * std::sin(0.3 * static_cast<double>(i / 2)));
          }
          // The flag is read when the song is opened, so clearing it makes the next open return a
          // whole song.
          if (name.startsWith("broken") && *breakOff) {
            return std::make_unique<BrokenOffSound>(std::move(stereo));
          }
          if (name.startsWith("gated")) {
            return std::make_unique<GatedSound>(std::move(stereo), gate);
          }
          return std::make_unique<MemorySound>(std::move(stereo), kSampleRate);
        });
  }
  // The notices a service gives, as they come.
  static std::shared_ptr<QStringList> Notices(const AnalysisService& service) {
    auto notices = std::make_shared<QStringList>();
    // Connected without a context object, so the lambda runs directly in whichever thread emits
    // the notice.
    QObject::connect(&service, &AnalysisService::notice,
                     [notices](const QString& text) { notices->append(text); });
    return notices;
  }
  // Counts only the .json entries, not the detail files beside them.
  int CacheEntries() const { return QDir(CacheFolder()).entryList({"*.json"}).size(); }

  static void WaitUntilDone(const AnalysisService& service) {
    // Done once every wanted song has an outcome; WaitFor polls for this and fails the test if it
    // times out.
    ASSERT_TRUE(WaitFor([&] { return service.DoneCount() == service.WantedCount(); }));
  }

  QTemporaryDir folder_;
  std::shared_ptr<QStringList> opened_ = std::make_shared<QStringList>();
  std::shared_ptr<std::atomic<bool>> breakOff_ = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<std::atomic<bool>> gate_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<long>> reads_ = std::make_shared<std::atomic<long>>(0);
};

TEST_F(AnalysisServiceTest, AnalysesInTheOrderGivenAndKeepsResultsForTheNextRun) {
  const QString deckSong = Song("deck.wav");
  const QString first = Song("first.wav", "louder sound");
  const QString second = Song("second.wav");
  auto service = MakeService();
  int analysedSignals = 0;
  QObject::connect(service.get(), &AnalysisService::analysed, [&] { ++analysedSignals; });
  // first is given twice but wanted once, and the deck's song comes first in the order.
  service->SetOrder({deckSong, first, second, first});
  EXPECT_EQ(service->WantedCount(), 3);
  WaitUntilDone(*service);
  // Each song is opened once, in the order given, with the duplicate dropped.
  EXPECT_EQ(*opened_, (QStringList{deckSong, first, second}));
  EXPECT_EQ(analysedSignals, 3);
  ASSERT_NE(service->Result(first), nullptr);
  EXPECT_TRUE(service->Result(first)->hasLoudness);
  const AnalysisResult firstResult = *service->Result(first);

  // Asking again in the same run analyses nothing again.
  service->SetOrder({second, first});
  // Songs already done in this run are not opened again.
  WaitUntilDone(*service);
  EXPECT_EQ(opened_->size(), 3);

  // The next run takes every unchanged song from the cache.
  service = MakeService();
  // A new service finds every song in the cache, so no more opens are recorded and the result
  // equals the one computed before.
  service->SetOrder({first, second, deckSong});
  WaitUntilDone(*service);
  EXPECT_EQ(opened_->size(), 3);
  EXPECT_EQ(*service->Result(first), firstResult);
}

TEST_F(AnalysisServiceTest, AChangedFileIsAnalysedAgainAndAnUnchangedOneNever) {
  const QString sizeChanged = Song("size.wav");
  const QString timeChanged = Song("time.wav");
  const QString unchanged = Song("same.wav");
  MakeService()->SetOrder({sizeChanged, timeChanged, unchanged});
  {
    // This run analyses and stores all three songs.
    auto service = MakeService();
    service->SetOrder({sizeChanged, timeChanged, unchanged});
    WaitUntilDone(*service);
  }
  opened_->clear();
  // A fresh service takes the loudness from the cache; opened_ was cleared just before, so later
  // checks count only the opens after the change.
  const double loudnessBefore = [&] {
    auto service = MakeService();
    service->SetOrder({sizeChanged});
    WaitUntilDone(*service);
    return service->Result(sizeChanged)->loudnessLufs;
  }();

  // 26 bytes instead of five changes both the size and the level.
  Song("size.wav", "a longer sound than before");
  QFile touched(timeChanged);
  ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
  // Only the time changes, by a minute; the size stays at five bytes.
  ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                  QFileDevice::FileModificationTime));
  touched.close();

  auto service = MakeService();
  service->SetOrder({sizeChanged, timeChanged, unchanged});
  WaitUntilDone(*service);
  // Only the two changed files are decoded; the unchanged one comes from the cache.
  EXPECT_EQ(*opened_, (QStringList{sizeChanged, timeChanged}));
  // A level of 0.26 against 0.05 is about 14 dB louder, so more than 10 above.
  EXPECT_GT(service->Result(sizeChanged)->loudnessLufs, loudnessBefore + 10);
}

TEST_F(AnalysisServiceTest, UnplayableAndMissingSongsCountAsDoneWithoutAResult) {
  const QString bad = Song("bad.wav");
  const QString missing = folder_.filePath("gone.wav");
  const QString good = Song("good.wav");
  auto service = MakeService();
  service->SetOrder({bad, missing, good});
  WaitUntilDone(*service);
  // Neither the unplayable song nor the missing one gets a result, yet the wait ended, so both
  // count as done; the good song's entry still reaches the cache.
  EXPECT_EQ(service->Result(bad), nullptr);
  EXPECT_EQ(service->Result(missing), nullptr);
  EXPECT_NE(service->Result(good), nullptr);
  EXPECT_FALSE(QDir(CacheFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(AnalysisServiceTest, GoingAwayStopsTheWorkerAtOnce) {
  const QString endless = Song("endless.wav");
  auto reads = std::make_shared<std::atomic<long>>(0);
  // An opener that always returns endless sound, so the worker never finishes on its own.
  auto service = std::make_unique<AnalysisService>(
      CacheFolder(), [reads](const QString&, QString&) -> std::unique_ptr<AudioDecoder> {
        return std::make_unique<EndlessSound>(reads);
      });
  service->SetOrder({endless});
  ASSERT_TRUE(WaitFor([&] { return *reads > 10; }));
  // Destroying the service must stop its worker: 100 ms later, at most one read that was already
  // under way may have been added.
  service.reset();
  const long readsAtEnd = *reads;
  QThread::msleep(100);
  EXPECT_LE(*reads, readsAtEnd + 1);
}

TEST_F(AnalysisServiceTest, ASongThatBreaksOffIsNeitherDeliveredNorStoredAndIsTriedAgain) {
  const QString broken = Song("broken.wav");
  const QString good = Song("good.wav");
  auto service = MakeService();
  service->SetOrder({broken, good});
  WaitUntilDone(*service);
  // The broken-off song gets no result and is not done, and only the good song's entry is stored.
  EXPECT_EQ(service->Result(broken), nullptr);
  EXPECT_FALSE(service->IsDone(broken));
  EXPECT_NE(service->Result(good), nullptr);
  EXPECT_EQ(CacheEntries(), 1);

  // The stick is back: a volume was mounted.
  *breakOff_ = false;
  // With the flag cleared, the retry opens a whole song.
  service->RetryOutOfReach();
  ASSERT_TRUE(WaitFor([&] { return service->Result(broken) != nullptr; }));
  EXPECT_EQ(service->Result(broken)->lengthSeconds, 1);
  // The broken song is opened twice and the good one once: the retry reaches only the song that
  // was out of reach.
  EXPECT_EQ(opened_->count(broken), 2);
  EXPECT_EQ(opened_->count(good), 1);
  EXPECT_EQ(CacheEntries(), 2);
  EXPECT_EQ(service->DoneCount(), 2);
}

TEST_F(AnalysisServiceTest, ASongWhoseFileChangesWhileItIsReadIsNotKeptAndIsTriedAgain) {
  const QString gated = Song("gated.wav");
  auto service = MakeService();
  service->SetOrder({gated});
  // Once the worker has opened the file and is held at the gate, the file is rewritten with a
  // different size.
  ASSERT_TRUE(WaitFor([&] { return opened_->contains(gated); }));
  Song("gated.wav", "a sound still being copied");
  *gate_ = true;
  WaitUntilDone(*service);
  // The file changed while it was read, so no result is delivered and nothing is stored.
  EXPECT_EQ(service->Result(gated), nullptr);
  EXPECT_EQ(CacheEntries(), 0);

  // The retry reads the file as it stands now and keeps the result.
  service->RetryOutOfReach();
  ASSERT_TRUE(WaitFor([&] { return service->Result(gated) != nullptr; }));
  EXPECT_EQ(CacheEntries(), 1);
}

TEST_F(AnalysisServiceTest, AMissingSongIsTriedAgainWhenADriveIsMountedOrItIsWantedAnew) {
  const QString other = Song("other.wav");
  struct Case {
    const char* what;
    std::function<void(AnalysisService&, const QString& song)> retry;
  };
  // Three ways a missing song comes back within reach: a volume mounted, an order that drops the
  // song and then adds it again, or an order that puts it first with 1 as the second argument,
  // which the queue treats as one deck song at the front.
  const std::vector<Case> cases = {
      {"a volume mounted",
       [](AnalysisService& service, const QString&) { service.RetryOutOfReach(); }},
      {"added to the playlist again",
       [&](AnalysisService& service, const QString& song) {
         service.SetOrder({other});
         service.SetOrder({other, song});
       }},
      {"loaded onto a deck",
       [&](AnalysisService& service, const QString& song) {
         service.SetOrder({song, other}, 1);
       }},
  };
  int number = 0;
  for (const Case& retried : cases) {
    SCOPED_TRACE(retried.what);
    // A path with no file yet, numbered so each case has its own song and cache entry.
    const QString song = folder_.filePath(QString("later%1.wav").arg(++number));
    auto service = MakeService();
    service->SetOrder({song, other});
    WaitUntilDone(*service);
    EXPECT_EQ(service->DoneCount(), 2);
    EXPECT_FALSE(service->IsDone(song));

    // The file now exists, but only the case's retry step leads to it being analysed.
    Song(QFileInfo(song).fileName());
    retried.retry(*service, song);
    ASSERT_TRUE(WaitFor([&] { return service->Result(song) != nullptr; }));
    EXPECT_EQ(service->DoneCount(), service->WantedCount());
  }
}

TEST_F(AnalysisServiceTest, ASongThatMakesTheAnalysisThrowIsUnplayableAndTheWorkerGoesOn) {
  const QString throwing = Song("throwing.wav");
  const QString good = Song("good.wav");
  auto service = MakeService();
  service->SetOrder({throwing, good});
  WaitUntilDone(*service);
  // An exception from the opener leaves the song done without a result, and the next song is still
  // analysed.
  EXPECT_TRUE(service->IsDone(throwing));
  EXPECT_EQ(service->Result(throwing), nullptr);
  EXPECT_NE(service->Result(good), nullptr);
}

TEST_F(AnalysisServiceTest, ASongWhoseDecodingEndedKorvelIsSkippedWithANotice) {
  const QString gated = Song("gated.wav");
  const QString crashing = Song("crashing.wav");
  const QString good = Song("good.wav");
  // The mark file the cache keeps in its folder while a song is decoded.
  const QString mark = CacheFolder() + "/decoding.mark";
  {
    // A song is marked while it is decoded, and the mark goes when it is through.
    auto service = MakeService();
    service->SetOrder({gated});
    // The gated song is held in its first read, so the mark must already be on disk.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(mark); }));
    *gate_ = true;
    WaitUntilDone(*service);
    EXPECT_FALSE(QFile::exists(mark));
  }
  // A mark left as if a run had ended while decoding crashing.wav, using the service's analyser
  // number so the service finds it.
  AnalysisCache(CacheFolder(), kAnalyserVersion)
      .MarkDecoding(crashing, *AnalysisCache::StampOf(crashing));
  opened_->clear();
  // The first run takes the mark and gives a notice; the second finds the song already recorded as
  // ended and stays silent.
  for (int run = 0; run < 2; ++run) {
    auto service = MakeService();
    const auto notices = Notices(*service);
    service->SetOrder({crashing, good});
    WaitUntilDone(*service);
    EXPECT_TRUE(service->IsDone(crashing));
    EXPECT_EQ(service->Result(crashing), nullptr);
    // Told once, in the run after the crash.
    if (run == 0) {
      // Polled, as the notice need not have arrived by the time the counts matched.
      ASSERT_TRUE(WaitFor([&] { return notices->size() == 1; }));
      EXPECT_TRUE(notices->first().contains(crashing));
    } else {
      EXPECT_EQ(notices->size(), 0);
    }
  }
  // Across both runs only good.wav is opened; the marked song is never decoded.
  EXPECT_EQ(*opened_, QStringList{good});
  EXPECT_FALSE(QFile::exists(mark));
}

TEST_F(AnalysisServiceTest, TheSongBeingAnalysedIsNotQueuedAgainByANewOrder) {
  const QString gated = Song("gated.wav");
  const QString other = Song("other.wav");
  auto service = MakeService();
  QStringList analysed;
  QObject::connect(service.get(), &AnalysisService::analysed,
                   [&](const QString& path) { analysed.append(path); });
  service->SetOrder({gated});
  // The new order arrives while gated is held at the gate; it appears once in the analysed
  // signals, so it was not queued a second time.
  ASSERT_TRUE(WaitFor([&] { return opened_->contains(gated); }));
  service->SetOrder({gated, other});
  *gate_ = true;
  WaitUntilDone(*service);
  EXPECT_EQ(analysed, (QStringList{gated, other}));
}

TEST_F(AnalysisServiceTest, ADecksNewSongWaitsForAPlaylistSongOnlyAFewSeconds) {
  const QString endless = Song("endless.wav");
  const QString deckSong = Song("deck.wav");
  auto service = MakeService();
  service->SetOrder({endless});
  // The worker is now decoding the endless song.
  ASSERT_TRUE(WaitFor([&] { return *reads_ > 10; }));
  // The deck's song comes first in the order; within kDeckSongWait the endless song must give way
  // to it.
  service->SetOrder({deckSong, endless}, 1);
  const int waitMs = static_cast<int>(AnalysisService::kDeckSongWait.count());
  // The timeout is the deck song's wait plus three seconds.
  ASSERT_TRUE(WaitFor([&] { return service->Result(deckSong) != nullptr; }, waitMs + 3000));
  // The playlist's song is put back and analysed again after the deck's.
  EXPECT_TRUE(WaitFor([&] { return opened_->count(endless) == 2; }));
}

TEST_F(AnalysisServiceTest, ACacheThatCannotBeWrittenIsToldOnceAndTheResultsAreStillUsed) {
  // A file stands where the cache's parent folder should be, so no cache folder can be made under
  // it.
  const QString notAFolder = WriteTestFile(folder_.filePath("cache-file"), "in the way");
  const QString first = Song("first.wav");
  const QString second = Song("second.wav");
  auto service = MakeService(notAFolder + "/analysis");
  const auto notices = Notices(*service);
  service->SetOrder({first, second});
  WaitUntilDone(*service);
  EXPECT_NE(service->Result(first), nullptr);
  EXPECT_NE(service->Result(second), nullptr);
  // Both stores fail, yet only one notice is given, and it names the path.
  ASSERT_EQ(notices->size(), 1);
  EXPECT_TRUE(notices->first().contains(notAFolder));
}

TEST_F(AnalysisServiceTest, ASongWhoseNameIsNotUtf8IsAnalysedAndKept) {
  // A name that is not valid UTF-8, written with open() on the raw bytes.
  const QByteArray nameBytes = QFile::encodeName(folder_.path()) + "/caf\xe9.wav";
  const int fd = ::open(nameBytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "sound", 5), 5);
  ::close(fd);
  const QString song = FileNameFromBytes(nameBytes);
  // The second run finds the first run's entry, so the song is opened only once in all.
  for (int run = 0; run < 2; ++run) {
    auto service = MakeService();
    service->SetOrder({song});
    WaitUntilDone(*service);
    EXPECT_NE(service->Result(song), nullptr);
  }
  EXPECT_EQ(*opened_, QStringList{song});
}

}  // namespace

namespace {

TEST_F(AnalysisServiceTest, OnlyTheDecksSongsKeepTheirDetailedWaveforms) {
  const QString deckSong = Song("deck.wav");
  // A different content gives this song a different level from the deck's song.
  const QString playlistSong = Song("playlist.wav", "louder sound");
  auto service = MakeService();
  // With one deck song at the front, only deck.wav keeps its detail.
  service->SetOrder({deckSong, playlistSong}, 1);
  WaitUntilDone(*service);
  // A second of sound: 150 columns.
  EXPECT_EQ(service->Result(deckSong)->detail.peak.size(), 150U);
  EXPECT_TRUE(service->Result(playlistSong)->detail.peak.empty());

  // Loaded onto a deck, the playlist's song takes its detail from the cache, not its sound.
  service->SetOrder({playlistSong, deckSong}, 1);
  ASSERT_TRUE(WaitFor([&] {
    const AnalysisResult* result = service->Result(playlistSong);
    return result != nullptr && !result->detail.peak.empty();
  }));
  EXPECT_EQ(service->Result(playlistSong)->detail.rms.size(), 150U);
  // Still two opens: the new detail came from the cache's detail file, not from decoding again.
  EXPECT_EQ(opened_->size(), 2);
}

}  // namespace
