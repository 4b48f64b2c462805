/*
 * Gives a mixer strip its view of one mixer device: SetMixerId parses a typed number, looks the
 * device up and copies its lines and controls. The index accessors read those copies and return an
 * empty name or 0 for an index out of range. The selection keeps an identifier together with
 * binding text, so a binding the device lacks is stored and saved unchanged. Level and SetLevel go
 * to the device only while one is present and something is selected.
 */
#include "mixer/mixerstrip.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

template <typename T>
const T* At(const std::vector<T>& items, int index) {
  // Out-of-range indexes, negative ones included, give nullptr, which each accessor turns into its
  // empty default.
  return index >= 0 && index < static_cast<int>(items.size()) ? &items[index] : nullptr;
}

// A typed number: the digits at the start of the text, 0 when there are none.
std::int16_t LeadingNumber(const QString& text) {
  // Optional leading spaces, an optional sign and up to five digits: "  -12abc" gives -12, "abc"
  // gives 0.
  static const QRegularExpression number(QStringLiteral("^\\s*([-+]?\\d{1,5})"));
  const QRegularExpressionMatch match = number.match(text);
  const int value = match.hasMatch() ? match.captured(1).toInt() : 0;
  // Five digits can exceed int16, so "99999" is clamped to 32767.
  return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

}  // namespace

void MixerStrip::Initialize() {
  device_.reset();
  lines_.clear();
  controls_.clear();
  mixerId_ = 0;
  selectedId_ = kNothingSelected;
  keptBinding_ = QString::number(kNothingSelected);
}

void MixerStrip::SetMixerId(const QString& text) {
  // Resets everything first, so nothing of the previous device survives.
  Initialize();
  mixerId_ = LeadingNumber(text);
  device_ = devices_.Device(mixerId_);
  // With no device for the number, both lists stay empty and every accessor returns its default.
  if (device_) {
    lines_ = device_->Lines();
    controls_ = device_->Controls();
  }
}

int MixerStrip::LineCount() const { return static_cast<int>(lines_.size()); }

QString MixerStrip::LineName(int index) const {
  const auto* line = At(lines_, index);
  return line ? line->name : QString();
}

std::int32_t MixerStrip::LineId(int index) const {
  const auto* line = At(lines_, index);
  return line ? line->id : 0;
}

int MixerStrip::ControlCount() const { return static_cast<int>(controls_.size()); }

QString MixerStrip::ControlName(int index) const {
  const auto* control = At(controls_, index);
  return control ? control->name : QString();
}

std::int32_t MixerStrip::ControlId(int index) const {
  const auto* control = At(controls_, index);
  return control ? control->id : 0;
}

std::int32_t MixerStrip::ControlKind(int index) const {
  const auto* control = At(controls_, index);
  return control ? control->kind : 0;
}

std::int32_t MixerStrip::ControlHidden(int index) const {
  const auto* control = At(controls_, index);
  return control && control->hidden ? 1 : 0;
}

QString MixerStrip::ControlLineName(int index) const {
  const auto* control = At(controls_, index);
  return control ? control->lineName : QString();
}

bool MixerStrip::SetSelectedId(std::int32_t id) {
  const bool known =
      std::any_of(lines_.begin(), lines_.end(), [id](const auto& l) { return l.id == id; }) ||
      std::any_of(controls_.begin(), controls_.end(), [id](const auto& c) { return c.id == id; });
  // An identifier the device does not know now (a card that is unplugged) stays the binding, so
  // saving it loses nothing; the fader moves nothing meanwhile.
  selectedId_ = id;
  // The device writes its own binding text; without a device the identifier is kept as plain
  // decimal.
  keptBinding_ = device_ ? device_->BindingText(id) : QString::number(id);
  return known;
}

void MixerStrip::SetKeptBinding(const QString& text) {
  // The text becomes an identifier through the device if there is one, else as a plain number.
  const std::optional<std::int32_t> id =
      device_ ? device_->BindingId(text) : MixerDevice::NumberedBinding(text);
  if (id) {
    SetSelectedId(*id);
    return;
  }
  // Unreadable text selects nothing but is kept verbatim, so saving writes back what was loaded.
  selectedId_ = kNothingSelected;
  keptBinding_ = text;
}

QString MixerStrip::SelectedName() const {
  // Lines are searched before controls, so an identifier found in both names the line.
  for (const auto& line : lines_) {
    if (line.id == selectedId_) {
      return line.name;
    }
  }
  for (const auto& control : controls_) {
    if (control.id == selectedId_) {
      return control.name;
    }
  }
  return QString();
}

std::optional<double> MixerStrip::Level() const {
  if (!device_ || selectedId_ == kNothingSelected) {
    return std::nullopt;
  }
  return device_->Level(selectedId_);
}

bool MixerStrip::SetLevel(double fraction) {
  // A level that is no number would reach the sound as NaN: it moves nothing.
  return device_ && selectedId_ != kNothingSelected && std::isfinite(fraction) &&
         device_->SetLevel(selectedId_, fraction);
}
