/*
 * Keeps the four mixer strips' bindings and captions and runs the chooser that rebinds one strip.
 * Build reads each strip's device number and binding from the settings, and when none is stored it
 * searches the device for a default; Save writes them back. A right button on a strip fills the
 * chooser's entries from strip 0's device, and EntryTicked leaves only the clicked entry ticked.
 * Done binds the remembered strip and takes that entry's text as its caption. Caption changes go
 * out through captionChanged, chooser changes through chooserChanged, and accepted fader moves
 * through levelChanged.
 */
#include "mixer/mixerstrips.h"

#include "config/preferencesstore.h"
#include "config/settingconversion.h"

#include <variant>

namespace {

// The number MouseButton treats as the right button; the view maps Qt's right button to the same
// 2.
constexpr int kRightButton = 2;
// Per strip, the text a default line's name must contain; strip 0 has none, so BindDefault
// searches only controls for it.
const char* const kDefaultLineNames[MixerStrips::kStripCount] = {nullptr, "Wave", "Bass", "Treble"};
const char* const kDefaultControlNames[MixerStrips::kStripCount] = {"Master Volume", "Wave", "Bass",
                                                                    "Treble"};

// The chooser offers volume, bass and treble controls whose hidden flag is 0; other kinds and
// hidden controls are left out.
bool Offered(const MixerStrip& strip, int control) {
  const std::int32_t kind = strip.ControlKind(control);
  return (kind == MixerDevice::kVolume || kind == MixerDevice::kBass ||
          kind == MixerDevice::kTreble) &&
         strip.ControlHidden(control) == 0;
}

}  // namespace

MixerStrips::MixerStrips(MixerDevices& devices, QObject* parent)
    : QObject(parent),
      strips_{MixerStrip(devices), MixerStrip(devices), MixerStrip(devices), MixerStrip(devices)} {
  captions_.fill(QStringLiteral("MIXER"));
}

QString MixerStrips::FaderCaption(std::int32_t kind) {
  switch (kind) {
    case MixerDevice::kVolume:
      return QStringLiteral("Volume Fader for the ");
    case MixerDevice::kBass:
      return QStringLiteral("Bass Fader for the ");
    case MixerDevice::kTreble:
      return QStringLiteral("Treble Fader for the ");
    default:
      return QString();
  }
}

// For example, a bass control on a line named Wave gives "Bass Fader for the Wave"; a kind
// FaderCaption does not know gives the line's name alone.
QString MixerStrips::ControlCaption(const MixerStrip& strip, int control) const {
  return FaderCaption(strip.ControlKind(control)) + strip.ControlLineName(control);
}

void MixerStrips::SetCaption(int strip, const QString& caption) {
  captions_[strip] = caption;
  emit captionChanged(strip);
}

void MixerStrips::Build(const PreferencesStore& store) {
  for (int strip = 0; strip < kStripCount; ++strip) {
    BuildStrip(strip, store);
  }
}

void MixerStrips::BuildStrip(int strip, const PreferencesStore& store) {
  MixerStrip& mixer = strips_[strip];
  mixer.Initialize();
  mixer.SetMixerId(store.Read(prefs::Mixer));
  // A number is an identifier: -1 (or below) means none stored, and the strip takes its default.
  // Other text is a binding by name, which the device finds again.
  const QString stored = store.Read(prefs::Line[strip]);
  const bool isNumber = std::holds_alternative<std::int32_t>(ToInt32(stored));
  const std::int32_t saved = ReadInRange(store, prefs::Line[strip]);
  static_assert(MixerStrip::kNothingSelected == -1);
  // Traced: "-1" and blank text go to BindDefault; any other number goes on as the value
  // ReadInRange gives, and other text goes on as stored.
  if (isNumber ? saved == MixerStrip::kNothingSelected : stored.trimmed().isEmpty()) {
    BindDefault(strip);
    return;
  }
  mixer.SetKeptBinding(isNumber ? QString::number(saved) : stored);
  // The caption starts as the bound name; if the binding equals a control's identifier, the loop
  // swaps in that control's fader caption, and an empty result shows UNDEF.
  QString caption = mixer.SelectedName();
  for (int control = 0; control < mixer.ControlCount(); ++control) {
    if (mixer.ControlId(control) == mixer.SelectedId()) {
      caption = ControlCaption(mixer, control);
      break;
    }
  }
  SetCaption(strip, caption.isEmpty() ? QStringLiteral("UNDEF") : caption);
}

void MixerStrips::BindDefault(int strip) {
  MixerStrip& mixer = strips_[strip];
  QString caption;
  // Strip 0 is handed the first line's name where an identifier belongs: that binds no line,
  // and the search for "Master Volume" decides.
  if (const char* lineName = kDefaultLineNames[strip]) {
    for (int line = 0; line < mixer.LineCount(); ++line) {
      if (mixer.LineName(line).contains(QLatin1String(lineName), Qt::CaseSensitive)) {
        mixer.SetSelectedId(mixer.LineId(line));
        caption = mixer.LineName(line);
        break;
      }
    }
  }
  // Controls are searched only when no line matched, which for strip 0 is every time; the first
  // control whose name contains the default text is bound.
  if (caption.isEmpty()) {
    for (int control = 0; control < mixer.ControlCount(); ++control) {
      if (mixer.ControlName(control).contains(QLatin1String(kDefaultControlNames[strip]),
                                              Qt::CaseSensitive)) {
        mixer.SetSelectedId(mixer.ControlId(control));
        caption = ControlCaption(mixer, control);
        break;
      }
    }
  }
  SetCaption(strip, caption.isEmpty() ? QStringLiteral("UNDEF") : caption);
}

int MixerStrips::Save(PreferencesStore& store) const {
  int failed = 0;
  for (int strip = 0; strip < kStripCount; ++strip) {
    // Each strip writes the device number and its kept binding, so at most eight writes can fail.
    failed += store.Write(prefs::Mixer, QString::number(strips_[strip].MixerId())) ? 0 : 1;
    failed += store.Write(prefs::Line[strip], strips_[strip].KeptBinding()) ? 0 : 1;
  }
  return failed;
}

bool MixerStrips::SetLevel(int strip, double fraction) {
  const bool moved = strips_[strip].SetLevel(fraction);
  if (moved) {
    emit levelChanged(strip);
  }
  return moved;
}

void MixerStrips::MouseButton(int strip, int button) {
  if (button != kRightButton || strip < 0 || strip >= kStripCount) {
    return;
  }
  // fillingLines_ stays true while the list is rebuilt, so EntryTicked ignores ticks until it is
  // whole.
  fillingLines_ = true;
  entries_.clear();
  // The list always comes from strip 0's device.
  const MixerStrip& source = strips_[0];
  const std::int32_t bound = strips_[strip].SelectedId();
  for (int line = 0; line < source.LineCount(); ++line) {
    entries_.push_back({source.LineName(line), source.LineId(line), source.LineId(line) == bound});
  }
  for (int control = 0; control < source.ControlCount(); ++control) {
    if (Offered(source, control)) {
      entries_.push_back({ControlCaption(source, control), source.ControlId(control),
                          source.ControlId(control) == bound});
    }
  }
  fillingLines_ = false;
  lineStrip_ = strip;
  chooserOpen_ = true;
  emit chooserChanged();
}

void MixerStrips::EntryTicked(int entry) {
  // Out-of-range rows are ignored; otherwise every tick is cleared and the clicked row alone is
  // ticked, so Done finds exactly one.
  if (fillingLines_ || entry < 0 || entry >= static_cast<int>(entries_.size())) {
    return;
  }
  for (ChooserEntry& each : entries_) {
    each.ticked = false;
  }
  entries_[entry].ticked = true;
  emit chooserChanged();
}

void MixerStrips::Done() {
  // The first ticked entry binds the strip and sets its caption; with none ticked the chooser just
  // closes and nothing changes.
  for (const ChooserEntry& entry : entries_) {
    if (entry.ticked) {
      strips_[lineStrip_].SetSelectedId(entry.id);
      SetCaption(lineStrip_, entry.text);
      break;
    }
  }
  Close();
}

void MixerStrips::Close() {
  chooserOpen_ = false;
  emit chooserChanged();
}
