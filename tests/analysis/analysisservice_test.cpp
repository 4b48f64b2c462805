#include "analysis/analysisservice.h"
#include "analysis/memorysound.h"
#include "support/testfiles.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <memory>

namespace {

constexpr int kSampleRate = 8000;

// Sound that never ends, counting what was read of it.
class EndlessSound : public AudioDecoder {
public:
  explicit EndlessSound(std::shared_ptr<std::atomic<long>> reads) : reads_(std::move(reads)) {
    info_.sampleRate = kSampleRate;
  }
  const StreamInfo& Info() const override { return info_; }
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

class AnalysisServiceTest : public ::testing::Test {
protected:
  QString Song(const QString& name, const QByteArray& bytes = "sound") {
    return WriteTestFile(folder_.filePath(name), bytes);
  }
  QString CacheFolder() const { return folder_.filePath("cache/Korvel/analysis"); }

  // A service whose songs are a second of a sine, its level given by the file's size, so a
  // changed file sounds different; files named "bad*" cannot be opened.
  std::unique_ptr<AnalysisService> MakeService() {
    return std::make_unique<AnalysisService>(
        CacheFolder(), [opened = opened_](const QString& path, QString& error) {
          opened->append(path);
          std::unique_ptr<AudioDecoder> sound;
          if (QFileInfo(path).fileName().startsWith("bad")) {
            error = "not a song";
            return sound;
          }
          const double amplitude = 0.01 * static_cast<double>(QFileInfo(path).size());
          std::vector<float> stereo(2 * kSampleRate);
          for (std::size_t i = 0; i < stereo.size(); ++i) {
            stereo[i] = static_cast<float>(amplitude * std::sin(0.3 * static_cast<double>(i / 2)));
          }
          sound = std::make_unique<MemorySound>(std::move(stereo), kSampleRate);
          return sound;
        });
  }

  static void WaitUntilDone(const AnalysisService& service) {
    ASSERT_TRUE(WaitFor([&] { return service.DoneCount() == service.WantedCount(); }));
  }

  QTemporaryDir folder_;
  std::shared_ptr<QStringList> opened_ = std::make_shared<QStringList>();
};

TEST_F(AnalysisServiceTest, AnalysesInTheOrderGivenAndKeepsResultsForTheNextRun) {
  const QString deckSong = Song("deck.wav");
  const QString first = Song("first.wav", "louder sound");
  const QString second = Song("second.wav");
  auto service = MakeService();
  int analysedSignals = 0;
  QObject::connect(service.get(), &AnalysisService::analysed, [&] { ++analysedSignals; });
  service->SetOrder({deckSong, first, second, first});
  EXPECT_EQ(service->WantedCount(), 3);
  WaitUntilDone(*service);
  EXPECT_EQ(*opened_, (QStringList{deckSong, first, second}));
  EXPECT_EQ(analysedSignals, 3);
  ASSERT_NE(service->Result(first), nullptr);
  EXPECT_TRUE(service->Result(first)->hasLoudness);
  const AnalysisResult firstResult = *service->Result(first);

  // Asking again in the same run analyses nothing again.
  service->SetOrder({second, first});
  WaitUntilDone(*service);
  EXPECT_EQ(opened_->size(), 3);

  // The next run takes every unchanged song from the cache.
  service = MakeService();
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
    auto service = MakeService();
    service->SetOrder({sizeChanged, timeChanged, unchanged});
    WaitUntilDone(*service);
  }
  opened_->clear();
  const double loudnessBefore = [&] {
    auto service = MakeService();
    service->SetOrder({sizeChanged});
    WaitUntilDone(*service);
    return service->Result(sizeChanged)->loudnessLufs;
  }();

  Song("size.wav", "a longer sound than before");
  QFile touched(timeChanged);
  ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
  ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                  QFileDevice::FileModificationTime));
  touched.close();

  auto service = MakeService();
  service->SetOrder({sizeChanged, timeChanged, unchanged});
  WaitUntilDone(*service);
  EXPECT_EQ(*opened_, (QStringList{sizeChanged, timeChanged}));
  EXPECT_GT(service->Result(sizeChanged)->loudnessLufs, loudnessBefore + 10);
}

TEST_F(AnalysisServiceTest, UnplayableAndMissingSongsCountAsDoneWithoutAResult) {
  const QString bad = Song("bad.wav");
  const QString missing = folder_.filePath("gone.wav");
  const QString good = Song("good.wav");
  auto service = MakeService();
  service->SetOrder({bad, missing, good});
  WaitUntilDone(*service);
  EXPECT_EQ(service->Result(bad), nullptr);
  EXPECT_EQ(service->Result(missing), nullptr);
  EXPECT_NE(service->Result(good), nullptr);
  EXPECT_FALSE(QDir(CacheFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(AnalysisServiceTest, GoingAwayStopsTheWorkerAtOnce) {
  const QString endless = Song("endless.wav");
  auto reads = std::make_shared<std::atomic<long>>(0);
  auto service = std::make_unique<AnalysisService>(
      CacheFolder(), [reads](const QString&, QString&) -> std::unique_ptr<AudioDecoder> {
        return std::make_unique<EndlessSound>(reads);
      });
  service->SetOrder({endless});
  ASSERT_TRUE(WaitFor([&] { return *reads > 10; }));
  service.reset();
  const long readsAtEnd = *reads;
  QThread::msleep(100);
  EXPECT_LE(*reads, readsAtEnd + 1);
}

}  // namespace
