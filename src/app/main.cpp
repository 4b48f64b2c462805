#include "analysis/analysisservice.h"
#include "collection/songcollection.h"
#include "config/preferencesstore.h"
#include "core/session.h"
#include "core/ui/frmmain.h"
#include "desktop/mprisservice.h"
#include "engine/decode/mediaopener.h"
#include "library/commandline.h"
#include "platform/alsamixerdevice.h"
#include "platform/inisettingsbackend.h"
#include "platform/localpath.h"
#include "platform/playerfactory.h"
#include "platform/rtmidiports.h"
#include "platform/singleinstance.h"
#include "platform/terminationwatcher.h"
#include "platform/ui/displayrepaints.h"
#include "platform/ui/messageboxes.h"
#include "platform/userfolders.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <QStringList>

namespace {

// The command line is one text: everything after the program's name, as typed.
QString CommandLineText(const QStringList& arguments) { return arguments.mid(1).join(' '); }

}  // namespace

int main(int argc, char* argv[]) {
  QApplication::setApplicationName("Korvel");
  QApplication::setApplicationVersion(KORVEL_VERSION);
  QApplication::setDesktopFileName("korvel");
  SendRepaintsInline();
  QApplication app(argc, argv);
  // File names on the command line are taken as the bytes given, valid UTF-8 or not.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    arguments << FileNameFromBytes(argv[i]);
  }
  const QString commandLine = CommandLineText(arguments);

  SingleInstance instance;
  if (!instance.TryBecomePrimary()) {
    // Korvel already runs: it takes this command line; this process stores nothing. A relative
    // path means this process's folder, which the running Korvel does not know.
    return instance.SendToPrimary(WithAbsolutePath(commandLine, CurrentFolder())) ? 0 : 1;
  }

  IniSettingsBackend settings(userfolders::SettingsFilePath());
  PreferencesStore store(settings);
  AudioOutputSettings audio;
  audio.device = store.Read(prefs::AudioDevice);
  audio.bufferMs = ReadInRange(store, prefs::AudioBufferMs);
  audio.cueOutput = store.Read(prefs::AudioCueOutput);
  audio.jackMaster = store.Read(prefs::AudioJackMaster);
  audio.jackCue = store.Read(prefs::AudioJackCue);
  const auto showNotice = [](const QString& text) {
    QMessageBox* notice = new QMessageBox(QMessageBox::Warning, "Korvel", text);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->show();  // not modal: the decks go on while it is shown
  };
  audio.onOutputNotice = showNotice;
  MessageBoxes messages;
  std::unique_ptr<ServerPlayerFactory> players = MakePlayerFactory(audio);
  // The mixer strips move the players' own mixer (device 0) and the sound cards' ALSA mixers.
  auto mixers = std::make_unique<SystemMixers>(*players);
  // Declared before the session, which stops it at shutdown and goes first.
  AnalysisService analysis(
      userfolders::AnalysisCacheFolder(), [](const QString& path, QString& error) {
        OpenError openError{};
        std::unique_ptr<AudioDecoder> decoder = OpenMedia(path, nullptr, openError);
        if (!decoder) {
          error = openError.description;
        }
        return decoder;
      });
  // A song that ended Korvel while it was analysed, a cache that cannot be written.
  QObject::connect(&analysis, &AnalysisService::notice, &app, showNotice);
  // Controllers on ALSA's sequencer and Korvel's own JACK MIDI ports, outliving the session;
  // the user's mappings beside the settings.
  RtMidiPorts midiPorts;
  // Declared before the session, which it outlives: a play counted as the session ends is kept.
  SongCollection collection(userfolders::CollectionPath(), userfolders::SongDataFolder());
  Session session(store, std::move(players), std::move(mixers),
                  {userfolders::SongDataFolder(), userfolders::DefaultPlaylistPath(),
                   userfolders::RecordingsFolder(),
                   QDir(userfolders::DataFolder()).filePath(BeatGridEdits::kFileName)},
                  messages, commandLine);
  session.AttachAnalysis(analysis);
  session.AttachCollection(collection, userfolders::MusicFolder());
  session.AttachControllers(
      midiPorts, QFileInfo(userfolders::SettingsFilePath()).dir().filePath("controllers"));
  QObject::connect(&session, &Session::ended, &app, &QCoreApplication::exit);
  QObject::connect(&instance, &SingleInstance::commandLineReceived, &session,
                   &Session::CommandLineReceived);
  TerminationWatcher termination;
  QObject::connect(&termination, &TerminationWatcher::terminationRequested, &session,
                   &Session::Shutdown);
  // Logging out: save as the close button does before the session ends the process.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &session, &Session::Shutdown);
  QApplication::setQuitOnLastWindowClosed(false);
  // The desktop's sound menu and media keys; without a session bus Korvel runs on without them.
  MprisService mpris(session.Desktop());
  (void)mpris.Register(QDBusConnection::sessionBus());

  frmMain window(session);
  window.show();
  if (!instance.HandOverProblem().isEmpty()) {
    showNotice(instance.HandOverProblem());
  }
  return QApplication::exec();
}
