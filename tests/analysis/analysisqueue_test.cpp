#include "analysis/analysisqueue.h"

#include <gtest/gtest.h>

namespace {

using Clock = AnalysisQueue::Clock;
using std::chrono::seconds;

const Clock::time_point kStart = Clock::now();

TEST(AnalysisQueueTest, ASongBeingAnalysedIsNotQueuedAgainByANewOrder) {
  AnalysisQueue queue(seconds(2));
  ASSERT_TRUE(queue.Replace({"a", "b"}, 0, kStart));
  EXPECT_EQ(queue.TakeNext(), "a");
  EXPECT_FALSE(queue.Replace({"c", "a", "b"}, 0, kStart));
  EXPECT_EQ(queue.TakeNext(), "c");
  // Nor is a song analysed whose outcome has not reached the user-interface thread yet.
  queue.Delivering();
  EXPECT_FALSE(queue.Replace({"c", "b"}, 0, kStart));
  EXPECT_EQ(queue.TakeNext(), "b");
  queue.Taken("c");
  EXPECT_FALSE(queue.Replace({"c"}, 0, kStart));
  EXPECT_EQ(queue.TakeNext(), "c");
  EXPECT_EQ(queue.TakeNext(), std::nullopt);
  // The worker ended: the next order starts one.
  EXPECT_TRUE(queue.Replace({"a"}, 0, kStart));
}

TEST(AnalysisQueueTest, ADecksSongWaitsForAPlaylistSongOnlyForTheWait) {
  AnalysisQueue queue(seconds(2));
  ASSERT_TRUE(queue.Replace({"long"}, 0, kStart));
  ASSERT_EQ(queue.TakeNext(), "long");
  EXPECT_FALSE(queue.ShouldYield(kStart + seconds(60)));

  (void)queue.Replace({"deck", "long"}, 1, kStart + seconds(10));
  EXPECT_FALSE(queue.ShouldYield(kStart + seconds(11)));
  // Another order does not restart the deck's song's wait.
  (void)queue.Replace({"deck", "long", "other"}, 1, kStart + seconds(11));
  EXPECT_TRUE(queue.ShouldYield(kStart + seconds(12)));

  queue.PutBack();
  EXPECT_EQ(queue.TakeNext(), "deck");
  EXPECT_FALSE(queue.ShouldYield(kStart + seconds(60)));
  EXPECT_EQ(queue.TakeNext(), "long");
  EXPECT_EQ(queue.TakeNext(), "other");
}

TEST(AnalysisQueueTest, ADecksSongIsNotPutBackForAnotherDecksSong) {
  AnalysisQueue queue(seconds(2));
  ASSERT_TRUE(queue.Replace({"deck A"}, 1, kStart));
  ASSERT_EQ(queue.TakeNext(), "deck A");
  (void)queue.Replace({"deck A", "deck B"}, 2, kStart);
  EXPECT_FALSE(queue.ShouldYield(kStart + seconds(60)));

  // A playlist song loaded onto a deck while it is analysed is a deck's song from then on.
  AnalysisQueue loaded(seconds(2));
  ASSERT_TRUE(loaded.Replace({"song", "other"}, 0, kStart));
  ASSERT_EQ(loaded.TakeNext(), "song");
  (void)loaded.Replace({"deck B", "song", "other"}, 2, kStart);
  EXPECT_FALSE(loaded.ShouldYield(kStart + seconds(60)));
}

}  // namespace
