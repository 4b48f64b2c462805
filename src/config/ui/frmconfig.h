#pragma once

#include "config/audiopage.h"
#include "config/beatmatchchoice.h"
#include "config/configdialog.h"
#include "config/levelingchoice.h"
#include "config/librarypage.h"
#include "config/recordingpage.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class AudioOutputControl;
class CrossfadePictureView;
class PreferencesStore;
class UserMessages;

// The configuration dialog: a thin view over ConfigDialog. It opens from the store, shows the
// rules' results, asks the user for preset files, and on OK writes every key and hands the new
// fade timing to `applied` (the decks take it at once). Its Audio page reopens the sound device on
// OK without waiting for it: the dialog closes once the device plays; one that does not open
// keeps the dialog open on that page, saying why.
class frmConfig : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidthTwips = 4830;
  static constexpr int kHeightTwips = 4785;

  using Applied = std::function<void(int fadeTimingMs)>;
  // audioOutput: the players' sound device for the Audio page; nothing leaves the page idle.
  frmConfig(PreferencesStore& store, UserMessages& messages,
            std::shared_ptr<AudioOutputControl> audioOutput, Applied applied,
            QWidget* parent = nullptr);

  const ConfigDialog& Logic() const { return logic_; }
  const AudioPage& Audio() const { return audio_; }
  // Preset n's field: Delete released in it removes the preset.
  QLineEdit* SampleField(int preset) const { return txtSample_[preset]; }

  // A page of another part of the program, after the configuration's own: the page is the
  // dialog's from then on.
  void AddPage(const QString& tab, QWidget* page);

  // The file dialog for preset n; a cancelled choice leaves the field as it was.
  void SelectSample(int preset);
  void Accept();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* BuildPlayerPage();
  QWidget* BuildMixerPage();
  void BuildLeveling(QWidget* page);
  QWidget* BuildPresetsPage();
  QWidget* BuildAudioPage();
  QWidget* BuildRecordingPage();
  QWidget* BuildLibraryPage();
  void RefreshLibraryFolders();
  void RefreshAudio();
  void AudioApplied(const AudioPage::Outcome& audio);
  void Refresh();
  void Warn(const std::optional<QString>& warning);

  PreferencesStore& store_;
  UserMessages& messages_;
  Applied applied_;
  ConfigDialog logic_;
  AudioPage audio_;
  RecordingPage recording_;
  LibraryPage library_;
  LevelingChoice leveling_;
  BeatMatchChoice beatMatch_;
  bool refreshing_ = false;
  int settingsWriteFailures_ = 0;  // of the last OK, until the Audio page has applied too

  QTabBar* tsPages_ = nullptr;
  QListWidget* lstMusicFolders_ = nullptr;
  QComboBox* cmbKeyNotation_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  CrossfadePictureView* picture2_ = nullptr;
  QSlider* sldxFading_ = nullptr;
  QLabel* lblXFadePos_ = nullptr;
  QComboBox* cmbXFadingPoint_ = nullptr;
  QCheckBox* chkAutofade_ = nullptr;
  QCheckBox* chkAutoPunchIn_ = nullptr;
  QCheckBox* chkStopOnPunchOut_ = nullptr;
  QLabel* lblxFadeTiming_ = nullptr;
  QSlider* sldfadeTiming_ = nullptr;
  std::array<QLineEdit*, ConfigDialog::kPresetCount> txtSample_{};
  QComboBox* cmbAudioDevice_ = nullptr;
  QComboBox* cmbAudioBuffer_ = nullptr;
  QComboBox* cmbAudioHeadphones_ = nullptr;
  QComboBox* cmbRecordFormat_ = nullptr;
  QCheckBox* chkMediaKeys_ = nullptr;
  QCheckBox* chkLevelSongs_ = nullptr;
  QCheckBox* chkBeatMatched_ = nullptr;
  QSpinBox* spnLevelTarget_ = nullptr;
  QLabel* lblAudioStatus_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
};
