#include "platform/workerthreads.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QObject>

#include <new>
#include <stdexcept>

namespace {

TEST(WorkerThreadsTest, WhatAJobThrowsEndsThatJobAndNothingElse) {
  QObject owner;
  bool delivered = false;
  {
    WorkerThreads workers(&owner);
    workers.Start([](const WorkerJob&) { throw std::bad_alloc(); });
    workers.Start([](const WorkerJob&) { throw std::runtime_error("a damaged file"); });
    workers.Start([](const WorkerJob&) { throw 42; });
    workers.Start([&delivered](const WorkerJob& job) { job.Deliver([&] { delivered = true; }); });
    EXPECT_TRUE(WaitFor([&] { return delivered; }));
  }
}

}  // namespace
