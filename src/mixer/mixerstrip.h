#pragma once

#include "platform/mixerdevice.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// One fader strip bound to a line or a control of a mixer device: the device's lines and
// controls by index, and the binding (`SelectedId`), which the fader then moves. Index and
// identifier lookups outside the device give empty names and 0.
class MixerStrip {
public:
  static constexpr std::int32_t kNothingSelected = -1;

  explicit MixerStrip(MixerDevices& devices) : devices_(devices) {}

  // Prepares the strip: no device, nothing bound.
  void Initialize();
  // The device number as a text (the number at its start; 0 when there is none). A number with
  // no device leaves the strip with no lines and controls.
  void SetMixerId(const QString& text);
  std::int16_t MixerId() const { return mixerId_; }

  int LineCount() const;
  QString LineName(int index) const;
  std::int32_t LineId(int index) const;
  int ControlCount() const;
  QString ControlName(int index) const;
  std::int32_t ControlId(int index) const;
  std::int32_t ControlKind(int index) const;
  std::int32_t ControlHidden(int index) const;
  QString ControlLineName(int index) const;

  std::int32_t SelectedId() const { return selectedId_; }
  // Binds the strip; false when the device has no line or control `id` (the binding is kept,
  // and the fader moves nothing).
  bool SetSelectedId(std::int32_t id);
  // The binding as the settings keep it (see MixerDevice::BindingText); "-1" for none.
  QString KeptBinding() const { return keptBinding_; }
  // Binds the strip to a kept binding: what it names on the device now. A binding that names
  // nothing here (an element of a card that is unplugged) binds nothing and is kept as it was,
  // so saving it loses nothing.
  void SetKeptBinding(const QString& text);
  // The bound line's name, or the bound control's name; empty when nothing is bound.
  QString SelectedName() const;

  // The fader: the bound line's or control's level, 0..1; nothing when nothing is bound.
  std::optional<double> Level() const;
  // Held to 0..1; false when nothing is bound, the device refused, or `fraction` is no number.
  bool SetLevel(double fraction);

private:
  MixerDevices& devices_;
  std::shared_ptr<MixerDevice> device_;
  std::vector<MixerDevice::Line> lines_;
  std::vector<MixerDevice::Control> controls_;
  std::int16_t mixerId_ = 0;
  std::int32_t selectedId_ = kNothingSelected;
  QString keptBinding_ = QString::number(kNothingSelected);
};
