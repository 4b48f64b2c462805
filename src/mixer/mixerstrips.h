#pragma once

#include "mixer/mixerstrip.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class PreferencesStore;

// The mixer panel's four strips (MixerStripCtrl 0 to 3, left to right), their captions
// (lblMixerLine) and the chooser (picLines) that rebinds one strip. The bindings are read
// from the settings once at start-up (Build) and written back once at shutdown (Save).
//
// Default bindings, with nothing saved: strip 0 the control named with "Master Volume"; strips
// 1, 2, 3 the first line named with "Wave", "Bass", "Treble", else the first such control;
// "UNDEF" when there is none.
class MixerStrips : public QObject {
  Q_OBJECT
public:
  static constexpr int kStripCount = 4;

  // An entry of the chooser's list: its text, the line or control identifier it binds, and
  // its tick.
  struct ChooserEntry {
    QString text;
    std::int32_t id = 0;
    bool ticked = false;
  };

  explicit MixerStrips(MixerDevices& devices, QObject* parent = nullptr);

  // BuildMixerStrips: each strip on the stored device and binding, or its default.
  void Build(const PreferencesStore& store);
  // SaveMixerStrips: the device number and each strip's binding; returns how many writes
  // failed.
  int Save(PreferencesStore& store) const;

  MixerStrip& Strip(int strip) { return strips_[strip]; }
  const MixerStrip& Strip(int strip) const { return strips_[strip]; }
  // The strip's fader moved (see MixerStrip::SetLevel); levelChanged tells it.
  bool SetLevel(int strip, double fraction);
  QString Caption(int strip) const { return captions_[strip]; }

  // A mouse button on strip s: the right button (2) opens the chooser for it.
  void MouseButton(int strip, int button);
  bool ChooserOpen() const { return chooserOpen_; }
  int LineStrip() const { return lineStrip_; }
  const std::vector<ChooserEntry>& Entries() const { return entries_; }
  // The entry's tick box was clicked: it becomes the only ticked entry.
  void EntryTicked(int entry);
  // Done: the strip takes the ticked entry; Close: nothing changes. Both hide the chooser.
  void Done();
  void Close();

  // "Volume Fader for the ", "Bass Fader for the ", "Treble Fader for the " or empty.
  static QString FaderCaption(std::int32_t kind);

signals:
  void captionChanged(int strip);
  // A fader moved a line or control of its device.
  void levelChanged(int strip);
  void chooserChanged();

private:
  void BuildStrip(int strip, const PreferencesStore& store);
  void BindDefault(int strip);
  // The control's caption: its fader caption followed by its line's name.
  QString ControlCaption(const MixerStrip& strip, int control) const;
  void SetCaption(int strip, const QString& caption);

  std::array<MixerStrip, kStripCount> strips_;
  std::array<QString, kStripCount> captions_;
  std::vector<ChooserEntry> entries_;
  bool fillingLines_ = false;
  bool chooserOpen_ = false;
  int lineStrip_ = 0;
};
