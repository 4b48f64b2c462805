#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A mixer device of the system as the mixer strips see it: named lines (each with a volume),
// and controls (a volume, bass or treble of one line), every one with an identifier unique on
// the device. Levels are fractions of a fader's travel, 0 at the bottom, 1 at the top.
// User-interface thread.
class MixerDevice {
public:
  // Control kinds as a sound card names them; other values are other kinds.
  static constexpr std::int32_t kVolume = 0;
  static constexpr std::int32_t kBass = 4;
  static constexpr std::int32_t kTreble = 5;

  struct Line {
    QString name;
    std::int32_t id = 0;
  };
  struct Control {
    QString name;
    std::int32_t id = 0;
    std::int32_t kind = kVolume;
    bool hidden = false;  // not to be offered to the user
    QString lineName;
  };

  virtual ~MixerDevice() = default;

  virtual std::vector<Line> Lines() const = 0;
  virtual std::vector<Control> Controls() const = 0;
  // The level of the line or control `id`; nothing for an identifier the device does not know.
  virtual std::optional<double> Level(std::int32_t id) const = 0;
  // Moves the line or control `id` to `fraction` (held to 0..1); false when the device does
  // not know it or refused.
  virtual bool SetLevel(std::int32_t id, double fraction) = 0;

  // A strip's binding as the settings keep it, so that it names the same line or control at the
  // next run: by default the identifier in decimal. A device whose identifiers change from run
  // to run keeps a name instead.
  virtual QString BindingText(std::int32_t id) const { return QString::number(id); }
  // The identifier a kept binding names on the device now; nothing when it names none here.
  virtual std::optional<std::int32_t> BindingId(const QString& text) const {
    return NumberedBinding(text);
  }
  // The identifier a binding kept in decimal names; nothing for other text.
  static std::optional<std::int32_t> NumberedBinding(const QString& text) {
    bool isNumber = false;
    const std::int32_t id = text.toInt(&isNumber);
    return isNumber ? std::optional<std::int32_t>(id) : std::nullopt;
  }
};

// The mixer devices a strip can work on, by number: 0 is Korvel's own engine mixer, 1 and up
// the system's mixers (when there are any).
class MixerDevices {
public:
  virtual ~MixerDevices() = default;
  // The device `mixerId`, or nothing when there is no such device.
  virtual std::shared_ptr<MixerDevice> Device(int mixerId) = 0;
};
