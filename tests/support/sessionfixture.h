#pragma once

#include "config/preferencesstore.h"
#include "core/session.h"
#include "platform/alsamixerdevice.h"
#include "platform/inisettingsbackend.h"
#include "support/fakeserverplayer.h"
#include "support/recordingmessages.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

// A session over fake players, with its settings file, song data files and kvldpl.dat in a
// temporary folder of its own.
class SessionFixture : public ::testing::Test {
protected:
  SessionFixture()
      : settings(dir.filePath("Korvel.ini")),
        store(settings),
        folders{dir.filePath("data/Data"), dir.filePath("data/kvldpl.dat"),
                dir.filePath("Music/Korvel Recordings"), dir.filePath("data/beatgrids.json")},
        ownedFactory_(std::make_unique<FakePlayerFactory>()),
        factory(ownedFactory_.get()) {}

  // The session, made once; it takes the fake factory.
  Session& MakeSession(const QString& commandLine = QString()) {
    auto mixers = std::make_unique<SystemMixers>(*factory);
    session = std::make_unique<Session>(store, std::move(ownedFactory_), std::move(mixers), folders,
                                        messages, commandLine);
    return *session;
  }

  QTemporaryDir dir;
  IniSettingsBackend settings;
  PreferencesStore store;
  SessionFolders folders;

private:
  std::unique_ptr<FakePlayerFactory> ownedFactory_;

protected:
  FakePlayerFactory* factory;  // owned by the session once it is made
  RecordingMessages messages;
  std::unique_ptr<Session> session;
};
