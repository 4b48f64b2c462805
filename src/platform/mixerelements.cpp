/*
 * Turns a card's element list into controls, and maps kept bindings to this run's identifiers.
 * Controls numbers each element as kControlIdBase plus its place, and Place turns such an
 * identifier back into a place. BindingText writes an element's name and index, and BindingId
 * searches the list for that pair again, so a binding follows the element and not its position.
 */
#include "platform/mixerelements.h"

#include <QRegularExpression>

namespace {

// The match is on substrings and is case-sensitive; Bass is tested first, so a name holding both
// words counts as bass.
std::int32_t KindOf(const QString& name) {
  if (name.contains(QLatin1String("Bass"))) {
    return MixerDevice::kBass;
  }
  if (name.contains(QLatin1String("Treble"))) {
    return MixerDevice::kTreble;
  }
  return MixerDevice::kVolume;
}

// The element as the user reads it: its name, with its index after a comma when it is not the
// first of its name ("PCM", "PCM,1").
QString ShownName(const MixerElementName& element) {
  return element.index == 0 ? element.name : element.name + u',' + QString::number(element.index);
}

}  // namespace

std::vector<MixerDevice::Control> MixerElements::Controls() const {
  std::vector<MixerDevice::Control> controls;
  for (std::size_t place = 0; place < elements_.size(); ++place) {
    const QString name = ShownName(elements_[place]);
    // lineName is the shown name, so "PCM" and "PCM,1" stay apart.
    controls.push_back({name + QStringLiteral(" Volume"),
                        kControlIdBase + static_cast<std::int32_t>(place),
                        KindOf(elements_[place].name), false, name});
  }
  return controls;
}

int MixerElements::Place(std::int32_t id) const {
  const std::int32_t place = id - kControlIdBase;
  // With three elements, 0x20002 gives place 2, while 0x20003 or anything below the base gives -1.
  return place >= 0 && place < static_cast<std::int32_t>(elements_.size()) ? place : -1;
}

QString MixerElements::BindingText(std::int32_t id) const {
  const int place = Place(id);
  if (place < 0) {
    return QString::number(id);
  }
  const MixerElementName& element = elements_[place];
  // Element "PCM" with index 1 gives "'PCM',1"; the greedy (.*) in BindingId still reads a name
  // back when it holds quotes or commas.
  return QStringLiteral("'%1',%2").arg(element.name).arg(element.index);
}

std::optional<std::int32_t> MixerElements::BindingId(const QString& text) const {
  static const QRegularExpression named(QStringLiteral("^'(.*)',(\\d{1,9})$"));
  const QRegularExpressionMatch match = named.match(text);
  if (!match.hasMatch()) {
    // A binding of an earlier run: a line or a control by its place among the elements.
    const std::optional<std::int32_t> id = MixerDevice::NumberedBinding(text);
    if (!id) {
      return std::nullopt;
    }
    // Line base first, then control base: with two elements, old text "65537" (0x10001) maps to
    // control 0x20001.
    for (const std::int32_t base : {kLineIdBase, kControlIdBase}) {
      const std::int32_t place = *id - base;
      if (place >= 0 && place < static_cast<std::int32_t>(elements_.size())) {
        return kControlIdBase + place;
      }
    }
    // A number in neither range comes back unchanged.
    return id;
  }
  const QString name = match.captured(1);
  const int index = match.captured(2).toInt();
  for (std::size_t place = 0; place < elements_.size(); ++place) {
    if (elements_[place].name == name && elements_[place].index == index) {
      return kControlIdBase + static_cast<std::int32_t>(place);
    }
  }
  return std::nullopt;
}
