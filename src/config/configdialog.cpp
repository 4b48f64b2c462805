/*
 * Builds the preset file filter and keeps the dialog's state: Open reads each key, Apply writes
 * each back, and the handlers between them keep the rules linking the crossfade slider, the
 * crossfade point and the auto-fade box. XFadingMoved and XFadingPointChosen both end in
 * ApplyXFadingPointRule, except at 0 seconds, where the point and auto-fade are simply disabled.
 * The click handlers only return a warning text; they never undo the click.
 */
#include "config/configdialog.h"

#include "config/preferencesstore.h"
#include "config/settingconversion.h"
#include "platform/playableformats.h"

#include <algorithm>

namespace {

QString SwitchText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

// The classic patterns come first in fixed order; a modern extension already among them is not
// added again, so one listed by both appears once.
QString PresetFileFilter() {
  QStringList patterns;
  for (const char* classic :
       {"wav", "snd", "au",   "aif", "aifc", "aiff", "mid", "rmi", "mp3", "m3u", "m1v", "mp2",
        "mpa", "mpe", "mpeg", "mov", "qt",   "ra",   "rm",  "ram", "rmm", "avi", "asf", "asx"}) {
    patterns << QStringLiteral("*.%1").arg(QLatin1String(classic));
  }
  for (const QString& modern : playableformats::Extensions(playableformats::FormatFamily::Modern)) {
    const QString pattern = QStringLiteral("*.") + modern;
    if (!patterns.contains(pattern)) {
      patterns << pattern;
    }
  }
  return QStringLiteral("Supported Media Files (%1)").arg(patterns.join(' '));
}

void ConfigDialog::Open(const PreferencesStore& store) {
  for (int preset = 0; preset < kPresetCount; ++preset) {
    presets_[preset] = store.Read(prefs::Preset[preset]);
  }
  xFadingSeconds_ = ReadInRange(store, prefs::XFading);
  // The stored crossfade point is selected first, then the dialog always opens at "PunchOut".
  XFadingPointChosen(ReadInRange(store, prefs::XFadingPos));
  stopOnPunchOut_ = ReadSwitch(store, prefs::StopOnPunchOut);
  autoFade_ = ReadSwitch(store, prefs::AutoFade);
  autoPunchIn_ = ReadSwitch(store, prefs::AutoPunchIn);
  fadeTimingMs_ = ReadInRange(store, prefs::FadeTiming);
  // XFadingMoved comes last so the enabled flags and the label follow the slider; at 0 seconds it
  // disables the point and auto-fade even after the rule enabled it.
  XFadingPointChosen(PunchOut);
  XFadingMoved(xFadingSeconds_);
}

int ConfigDialog::Apply(PreferencesStore& store) const {
  int failed = 0;
  // Every key is attempted even after a failure; failed counts them.
  const auto write = [&](const PreferenceKey& key, const QString& text) {
    failed += store.Write(key, text) ? 0 : 1;
  };
  write(prefs::XFading, QString::number(xFadingSeconds_));
  write(prefs::XFadingPos, QString::number(xFadingPoint_));
  write(prefs::AutoFade, SwitchText(autoFade_));
  write(prefs::AutoPunchIn, SwitchText(autoPunchIn_));
  write(prefs::StopOnPunchOut, SwitchText(stopOnPunchOut_));
  write(prefs::FadeTiming, QString::number(fadeTimingMs_));
  for (int preset = 0; preset < kPresetCount; ++preset) {
    write(prefs::Preset[preset], presets_[preset]);
  }
  return failed;
}

void ConfigDialog::XFadingMoved(int seconds) {
  // Held to 0..10, e.g. 15 becomes 10.
  xFadingSeconds_ = std::clamp(seconds, 0, kXFadingMax);
  if (xFadingSeconds_ == 0) {
    // Off: the label keeps naming the last length.
    xFadingPointEnabled_ = false;
    autoFadeEnabled_ = false;
    return;
  }
  xFadingPointEnabled_ = true;
  xFadePosText_ = QStringLiteral("Begin Crossfading %1 sec(s) Before:").arg(xFadingSeconds_);
  ApplyXFadingPointRule();
}

void ConfigDialog::XFadingPointChosen(int index) {
  // Other indexes are ignored, so xFadingPoint_ stays 0 or 1 as XFadingPos allows.
  if (index != EndingPoint && index != PunchOut) {
    return;
  }
  xFadingPoint_ = index;
  ApplyXFadingPointRule();
}

// Auto fade can be changed only when crossfading begins at PunchOut.
void ConfigDialog::ApplyXFadingPointRule() { autoFadeEnabled_ = xFadingPoint_ == PunchOut; }

std::optional<QString> ConfigDialog::AutoFadeClicked(bool checked) {
  autoFade_ = checked;
  // Warns on the box's own state, even when the box is disabled.
  if (autoFade_ && stopOnPunchOut_) {
    return QStringLiteral("This option has no effect when the Stop On PunchOut setting is enabled");
  }
  return std::nullopt;
}

std::optional<QString> ConfigDialog::StopOnPunchOutClicked(bool checked) {
  stopOnPunchOut_ = checked;
  // Warns only when auto fade is both checked and enabled.
  if (stopOnPunchOut_ && autoFadeEnabled_ && autoFade_) {
    return QStringLiteral("Enabling this option will eliminate the Auto FadeIn/FadeOut effect");
  }
  return std::nullopt;
}

void ConfigDialog::FadeTimingMoved(int intervalMs) {
  // Held to 1..100, e.g. 0 becomes 1 and 250 becomes 100.
  fadeTimingMs_ = std::clamp(intervalMs, kFadeTimingMinMs, kFadeTimingMaxMs);
}

QString ConfigDialog::FadeTimingText() const {
  return QStringLiteral("Fade Timing: %1 ms").arg(fadeTimingMs_);
}

void ConfigDialog::PresetChosen(int preset, const QString& path) {
  // Out-of-range presets and an empty path are ignored.
  if (preset >= 0 && preset < kPresetCount && !path.isEmpty()) {
    presets_[preset] = path;
  }
}

void ConfigDialog::PresetDeleted(int preset) {
  if (preset >= 0 && preset < kPresetCount) {
    presets_[preset].clear();
  }
}

ConfigDialog::CrossfadePicture ConfigDialog::Picture() const {
  // Each slider second moves the outgoing ellipse 50 twips right and the incoming one 50 left: at
  // 5 s the lefts are -1715 and 1205, at 10 s -1465 and 955.
  return {xFadingSeconds_ * 50 - 1965, 1455 - xFadingSeconds_ * 50, xFadingSeconds_ == 0};
}
