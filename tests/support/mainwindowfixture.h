#pragma once

#include "config/preferencesstore.h"
#include "core/ui/frmmain.h"
#include "platform/inisettingsbackend.h"
#include "support/fakeserverplayer.h"
#include "support/recordingmessages.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

// The main window over fake players, with its settings file, song data files and kvldpl.dat in
// a temporary folder of its own.
class MainWindowFixture : public ::testing::Test {
protected:
  MainWindowFixture()
      : savedDataHome_(qgetenv("XDG_DATA_HOME")),
        settings(dir.filePath("Korvel.ini")),
        store(settings) {
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
  }
  ~MainWindowFixture() override { qputenv("XDG_DATA_HOME", savedDataHome_); }

  // A window shown and through its start-up.
  std::unique_ptr<frmMain> start(const QString& commandLine = QString()) {
    auto window = std::make_unique<frmMain>(store, factory, commandLine, &messages);
    window->show();
    EXPECT_TRUE(WaitFor([&] { return window->isStarted(); }));
    return window;
  }

private:
  QByteArray savedDataHome_;

protected:
  QTemporaryDir dir;
  IniSettingsBackend settings;
  PreferencesStore store;
  FakePlayerFactory factory;
  RecordingMessages messages;
};
