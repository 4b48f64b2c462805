#pragma once

#include "config/preferencekeys.h"

#include <QString>

#include <array>
#include <optional>

class PreferencesStore;

// The preset file dialog's one filter: the classic media kinds as the dialog has always listed
// them, then the newer kinds the engine plays.
QString PresetFileFilter();

// What frmConfig shows and the rules between its controls, without the widgets: the crossfade
// length with its picture and options, the fade timing of the deck volume faders and the four
// preset samples (F9 to F12). Open fills it from the store; Apply writes every key back.
//
// Lifecycle: made when the dialog opens, Open once, then the user's moves; Apply or nothing
// (Cancel); dropped when the dialog closes, so each opening starts again from the store.
class ConfigDialog {
public:
  static constexpr int kXFadingMax = prefs::XFading.maximum;
  static constexpr int kFadeTimingMinMs = prefs::FadeTiming.minimum;
  static constexpr int kFadeTimingMaxMs = prefs::FadeTiming.maximum;
  static constexpr int kPresetCount = 4;
  enum XFadingPoint { EndingPoint = 0, PunchOut = 1 };

  // The two ellipses of the crossfade picture: the outgoing and the incoming song.
  struct CrossfadePicture {
    int shp1LeftTwips = 0;
    int shp2LeftTwips = 0;
    bool greyed = false;  // slider at 0: both grey
  };

  // Fills every control from the stored values, as the dialog does when it opens: a stored
  // crossfade point is replaced by "PunchOut", the picture follows the slider.
  void Open(const PreferencesStore& store);
  // Writes XFading, XFadingPos, AutoFade, AutoPunchIn, StopOnPunchOut, FadeTiming and Preset0 to
  // Preset3. Returns how many writes failed.
  int Apply(PreferencesStore& store) const;

  // The crossfade slider moved to `seconds` (held to 0..10).
  void XFadingMoved(int seconds);
  // An item of the crossfade point list was chosen.
  void XFadingPointChosen(int index);
  // The check boxes were clicked and now read `checked`; the text is the warning to show.
  std::optional<QString> AutoFadeClicked(bool checked);
  std::optional<QString> StopOnPunchOutClicked(bool checked);
  void AutoPunchInClicked(bool checked) { autoPunchIn_ = checked; }
  // The fade-timing slider moved to `intervalMs` (held to 1..100).
  void FadeTimingMoved(int intervalMs);
  // A file was chosen for preset n; an empty path (the dialog was cancelled) changes nothing.
  void PresetChosen(int preset, const QString& path);
  // The Delete key was released in preset n's field: the preset is removed.
  void PresetDeleted(int preset);

  int XFadingSeconds() const { return xFadingSeconds_; }
  int XFadingPointIndex() const { return xFadingPoint_; }
  bool XFadingPointEnabled() const { return xFadingPointEnabled_; }
  QString XFadePosText() const { return xFadePosText_; }
  CrossfadePicture Picture() const;
  bool AutoFadeChecked() const { return autoFade_; }
  bool AutoFadeEnabled() const { return autoFadeEnabled_; }
  bool AutoPunchInChecked() const { return autoPunchIn_; }
  bool StopOnPunchOutChecked() const { return stopOnPunchOut_; }
  int FadeTimingMs() const { return fadeTimingMs_; }
  QString FadeTimingText() const;
  QString Preset(int preset) const { return presets_[preset]; }

private:
  void ApplyXFadingPointRule();

  int xFadingSeconds_ = 0;
  int xFadingPoint_ = EndingPoint;
  bool xFadingPointEnabled_ = false;  // disabled until the slider leaves 0
  QString xFadePosText_ = QStringLiteral("Begin Crossfading 0 sec(s) Before:");
  bool autoFade_ = false;
  bool autoFadeEnabled_ = false;
  bool autoPunchIn_ = false;
  bool stopOnPunchOut_ = false;
  int fadeTimingMs_ = kFadeTimingMinMs;
  std::array<QString, kPresetCount> presets_;
};
