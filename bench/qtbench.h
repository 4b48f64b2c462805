#pragma once

#include "platform/usermessages.h"

#include <benchmark/benchmark.h>

#include <QApplication>

// What every benchmark of windows needs: messages that show nothing, and a main that runs the
// benchmarks inside a QApplication (offscreen unless a display is asked for).

class SilentMessages : public UserMessages {
public:
  void Show(const QString&, const QString&, Icon) override {}
};

inline int RunBenchmarksWithQt(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
