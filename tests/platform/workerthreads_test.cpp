/*
 * Checks that WorkerThreads runs each Start job on a thread named after its owner, that Deliver
 * passes a result back to be run, and that a job that throws ends only that job.
 */
#include "platform/workerthreads.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QObject>

#include <pthread.h>

#include <new>
#include <stdexcept>

namespace {

// The three throwing jobs cover a std::bad_alloc, another std::exception and a value that is not
// an exception at all. The fourth job must still run and deliver.
TEST(WorkerThreadsTest, WhatAJobThrowsEndsThatJobAndNothingElse) {
  QObject owner;
  bool delivered = false;
  {
    WorkerThreads workers(&owner, "test-worker");
    workers.Start([](const WorkerJob&) { throw std::bad_alloc(); });
    workers.Start([](const WorkerJob&) { throw std::runtime_error("a damaged file"); });
    workers.Start([](const WorkerJob&) { throw 42; });
    workers.Start([&delivered](const WorkerJob& job) { job.Deliver([&] { delivered = true; }); });
    EXPECT_TRUE(WaitFor([&] { return delivered; }));
  }
}

// The system shows the jobs' threads by the name their owner gave, so their time can be told.
TEST(WorkerThreadsTest, AJobRunsOnAThreadOfTheOwnersName) {
  QObject owner;
  QString name;
  WorkerThreads workers(&owner, "test-worker");
  workers.Start([&name](const WorkerJob& job) {
    // Thread names are at most 16 bytes with the terminator, which "test-worker" fits.
    char seen[16] = {};
    pthread_getname_np(pthread_self(), seen, sizeof seen);
    // The text is captured by value because seen lives on the worker's stack.
    job.Deliver([&name, text = QString::fromLatin1(seen)] { name = text; });
  });
  ASSERT_TRUE(WaitFor([&] { return !name.isEmpty(); }));
  EXPECT_EQ(name, "test-worker");
}

}  // namespace
