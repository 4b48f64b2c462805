/*
 * Reads mapping files into MidiMapping and writes them back. Parse lets QJsonDocument check the
 * syntax first; Places then walks the same text to find where each top-level key and each element
 * of a top-level array starts. ReadMapping and the Read helpers below it use this to report the
 * first problem found as "file, line N: text". Reading stops at the first refusal and gives no
 * mapping. ToJson writes only options that differ from a default MappingEntry, and the readers
 * leave absent keys at those defaults, so the two read back to the same mapping.
 */
#include "midi/midimapping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <map>

namespace {

// Parse refuses any other value of "korvel_mapping", and ToJson writes this one.
constexpr int kFormatVersion = 1;
constexpr int kControlChange = 0xB0;

struct EncodingName {
  MidiEncoding encoding;
  const char* name;
};
// EntryObject indexes this table by the enum's value, so its order has to follow MidiEncoding's.
constexpr EncodingName kEncodings[] = {
    {MidiEncoding::Absolute, "absolute"},
    {MidiEncoding::TwosComplement, "twos_complement"},
    {MidiEncoding::Offset64, "offset_64"},
    {MidiEncoding::SignMagnitude, "sign_magnitude"},
};

// Where the parts of the file begin, for errors told by line: each top-level key's value and
// each element of a top-level array. QJsonDocument keeps no places, so the text is walked once.
class Places {
public:
  // Keeps a reference to the text, so a Places must not outlive it.
  explicit Places(const QByteArray& text) : text_(text) { Walk(); }

  int LineAt(int offset) const {
    return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + offset, '\n'));
  }
  int KeyLine(const QString& key) const {
    const auto found = keys_.find(key);
    return LineAt(found == keys_.end() ? 0 : found->second);
  }
  // Falls back to the key's line when no start was recorded for that element.
  int ElementLine(const QString& key, int index) const {
    const auto found = elements_.find(key);
    if (found == elements_.end() || index >= static_cast<int>(found->second.size())) {
      return KeyLine(key);
    }
    return LineAt(found->second[static_cast<std::size_t>(index)]);
  }

private:
  // A single pass that tracks depth: 1 inside the root object, 2 inside one of its values. Strings
  // are skipped whole, and a backslash skips the character after it, so braces, colons and commas
  // inside text are not counted.
  void Walk() {
    int depth = 0;
    QString key;
    QString lastString;
    bool expectElement = false;
    for (int i = 0; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '"') {
        const int start = ++i;
        while (i < text_.size() && text_[i] != '"') {
          i += text_[i] == '\\' ? 2 : 1;
        }
        lastString = QString::fromUtf8(text_.mid(start, i - start));
        // A string that opens an element of a top-level array is recorded at its opening quote.
        if (depth == 2 && expectElement) {
          elements_[key].push_back(start - 1);
          expectElement = false;
        }
        continue;
      }
      // The last string read before a colon at depth 1 is the key, and its value starts just past
      // the colon.
      if (c == ':' && depth == 1) {
        key = lastString;
        keys_[key] = i + 1;
      } else if (c == ',' && depth == 2) {
        expectElement = true;
      } else if (c == '{' || c == '[') {
        if (depth == 2 && expectElement) {
          elements_[key].push_back(i);
          expectElement = false;
        }
        ++depth;
        // Opening a top-level array expects its first element. That element is recorded at the
        // first bracket, quote or non-space character that follows.
        expectElement = depth == 2 && c == '[';
      } else if (c == '}' || c == ']') {
        --depth;
      } else if (depth == 2 && expectElement && !QChar(c).isSpace()) {
        elements_[key].push_back(i);
        expectElement = false;
      }
    }
  }

  const QByteArray& text_;
  std::map<QString, int> keys_;
  std::map<QString, std::vector<int>> elements_;
};

// Refusal of one part of the file, with the line it starts on.
struct Refusal {
  int line;
  QString text;
};

// Levenshtein distance counting insertions, deletions and substitutions, ignoring case, using one
// row. Before entry j is overwritten, diagonal holds the previous row's value at j - 1. Example:
// "A.plya" against "A.play" is 2, and "a.play" against "A.play" is 0.
int EditDistance(const QString& a, const QString& b) {
  std::vector<int> row(static_cast<std::size_t>(b.size()) + 1);
  for (int j = 0; j <= b.size(); ++j) {
    row[static_cast<std::size_t>(j)] = j;
  }
  for (int i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = i;
    for (int j = 1; j <= b.size(); ++j) {
      const int above = row[static_cast<std::size_t>(j)];
      const int cost = a[i - 1].toLower() == b[j - 1].toLower() ? 0 : 1;
      row[static_cast<std::size_t>(j)] =
          std::min({above + 1, row[static_cast<std::size_t>(j - 1)] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[static_cast<std::size_t>(b.size())];
}

// The value must be a whole number within [low, high]: 7.5 and 128 fail as data bytes, and so does
// a string of digits.
bool IsByte(const QJsonValue& value, int low, int high) {
  if (!value.isDouble()) {
    return false;
  }
  const double number = value.toDouble();
  return number == static_cast<int>(number) && number >= low && number <= high;
}

// `midi`: a status byte of a channel message and a data byte, and for a 14-bit pair the
// controller of its low half.
std::optional<QString> ReadMidi(const QJsonValue& value, MidiAddress& address,
                                std::optional<std::uint8_t>* lsb) {
  // Lights and the shift button pass no lsb, so they take at most two numbers.
  const QJsonArray numbers = value.toArray();
  const int most = lsb ? 3 : 2;
  if (!value.isArray() || numbers.size() < 2 || numbers.size() > most) {
    return lsb ? QStringLiteral("\"midi\" is [status, data] or [status, data, low data]")
               : QStringLiteral("\"midi\" is [status, data]");
  }
  // 128 to 239 covers note off to pitch bend on all 16 channels; system messages at 240 and above
  // are refused.
  if (!IsByte(numbers[0], 0x80, 0xEF)) {
    return QStringLiteral("%1 is no status byte of a channel message (128 to 239)")
        .arg(numbers[0].toVariant().toString());
  }
  for (int i = 1; i < numbers.size(); ++i) {
    if (!IsByte(numbers[i], 0, 127)) {
      return QStringLiteral("%1 is no data byte (0 to 127)").arg(numbers[i].toVariant().toString());
    }
  }
  address.status = static_cast<std::uint8_t>(numbers[0].toInt());
  address.data1 = static_cast<std::uint8_t>(numbers[1].toInt());
  // A third number is allowed only on a controller (status 176 to 191), the one kind with a 14-bit
  // partner.
  if (numbers.size() == 3) {
    if (midimapping::Kind(address.status) != kControlChange) {
      return QStringLiteral("only a controller (176 to 191) has a low data byte");
    }
    *lsb = static_cast<std::uint8_t>(numbers[2].toInt());
  }
  return std::nullopt;
}

std::optional<QString> ReadControl(const QJsonValue& value, ControlAddress& control) {
  if (!value.isString()) {
    return QStringLiteral("\"control\" names a control");
  }
  const QString name = value.toString();
  // When the name is unknown, up to five close names are added to the refusal.
  const std::optional<ControlAddress> found = controltable::Find(name);
  if (!found) {
    const QStringList close = midimapping::CloseNames(name);
    return close.isEmpty() ? QStringLiteral("no control is named \"%1\"").arg(name)
                           : QStringLiteral("no control is named \"%1\"; close names: %2")
                                 .arg(name, close.join(QStringLiteral(", ")));
  }
  control = *found;
  return std::nullopt;
}

std::optional<QString> ReadFlag(const QJsonObject& object, const char* key, bool& flag) {
  const QJsonValue value = object.value(QLatin1String(key));
  // An absent key leaves the flag at the value the caller set before.
  if (value.isUndefined()) {
    return std::nullopt;
  }
  if (!value.isBool()) {
    return QStringLiteral("\"%1\" is true or false").arg(QLatin1String(key));
  }
  flag = value.toBool();
  return std::nullopt;
}

std::optional<QString> ReadEncoding(const QJsonValue& value, MidiEncoding& encoding) {
  // An absent encoding keeps Absolute; a given name must match one in kEncodings exactly, case
  // included.
  if (value.isUndefined()) {
    return std::nullopt;
  }
  for (const EncodingName& known : kEncodings) {
    if (value.toString() == QLatin1String(known.name)) {
      encoding = known.encoding;
      return std::nullopt;
    }
  }
  return QStringLiteral("\"encoding\" is absolute, twos_complement, offset_64 or sign_magnitude");
}

std::optional<QString> ReadEntry(const QJsonValue& value, MappingEntry& entry) {
  if (!value.isObject()) {
    return QStringLiteral("each control is an object with \"midi\" and \"control\"");
  }
  const QJsonObject object = value.toObject();
  // Unknown keys are refused before anything else, with the known ones listed, so a misspelt
  // option is not silently ignored.
  for (const QString& key : object.keys()) {
    static const QStringList kKnown = {"midi",  "control", "encoding", "invert", "soft_takeover",
                                       "shift", "touch",   "scratch",  "step"};
    if (!kKnown.contains(key)) {
      return QStringLiteral("\"%1\" is no option of a control (%2)")
          .arg(key, kKnown.join(QStringLiteral(", ")));
    }
  }
  // The checks run in order and the first error skips the rest: midi, control, encoding, the
  // flags, step, then the jog rule.
  std::optional<QString> error = ReadMidi(object.value("midi"), entry.midi, &entry.lsb);
  if (!error) {
    error = ReadControl(object.value("control"), entry.control);
  }
  if (!error) {
    error = ReadEncoding(object.value("encoding"), entry.encoding);
  }
  for (const auto& [key, flag] :
       {std::pair{"invert", &entry.invert}, std::pair{"soft_takeover", &entry.softTakeover},
        std::pair{"shift", &entry.shift}, std::pair{"touch", &entry.touch},
        std::pair{"scratch", &entry.scratch}}) {
    if (!error) {
      error = ReadFlag(object, key, *flag);
    }
  }
  if (!error && object.contains("step")) {
    if (!object.value("step").isDouble()) {
      error = QStringLiteral("\"step\" is a number");
    }
    entry.step = object.value("step").toDouble();
  }
  // touch and scratch are checked last, once the control is known.
  if (!error && (entry.touch || entry.scratch) && entry.control.control != Control::Jog) {
    error = QStringLiteral("only a jog wheel has \"touch\" or \"scratch\"");
  }
  return error;
}

std::optional<QString> ReadLight(const QJsonValue& value, MappingLight& light) {
  // A light takes no low data byte. When on or off is absent, it keeps MappingLight's default of
  // 127 or 0.
  const QJsonObject object = value.toObject();
  if (!value.isObject()) {
    return QStringLiteral("each light is an object with \"control\" and \"midi\"");
  }
  std::optional<QString> error = ReadControl(object.value("control"), light.control);
  if (!error) {
    error = ReadMidi(object.value("midi"), light.midi, nullptr);
  }
  for (const auto& [key, byte] : {std::pair{"on", &light.on}, std::pair{"off", &light.off}}) {
    const QJsonValue number = object.value(QLatin1String(key));
    if (!error && !number.isUndefined()) {
      if (!IsByte(number, 0, 127)) {
        error = QStringLiteral("\"%1\" is a data byte (0 to 127)").arg(QLatin1String(key));
      }
      *byte = static_cast<std::uint8_t>(number.toInt());
    }
  }
  return error;
}

std::optional<Refusal> ReadMapping(const QJsonObject& root, const Places& places,
                                   MidiMapping& mapping) {
  // A missing key reads as 0 and is refused like any other version.
  if (root.value("korvel_mapping").toInt() != kFormatVersion) {
    return Refusal{places.KeyLine("korvel_mapping"),
                   QStringLiteral("\"korvel_mapping\": 1 is missing; this is no Korvel mapping "
                                  "of a version this Korvel reads")};
  }
  mapping.name = root.value("name").toString();
  if (mapping.name.trimmed().isEmpty()) {
    return Refusal{places.KeyLine("name"), QStringLiteral("the mapping has no \"name\"")};
  }
  // ports may be left out; the list then stays empty and the mapping suits every port.
  const QJsonValue ports = root.value("ports");
  if (!ports.isUndefined() && !ports.isArray()) {
    return Refusal{places.KeyLine("ports"), QStringLiteral("\"ports\" is a list of texts")};
  }
  for (const QJsonValue& port : ports.toArray()) {
    mapping.ports << port.toString();
  }
  // The shift button is optional, and when given it is a plain [status, data] pair.
  if (root.contains("shift")) {
    MidiAddress shift;
    if (const auto error = ReadMidi(root.value("shift"), shift, nullptr)) {
      return Refusal{places.KeyLine("shift"), QStringLiteral("\"shift\": ") + *error};
    }
    mapping.shift = shift;
  }
  const QJsonArray controls = root.value("controls").toArray();
  // controls is required, while lights below may be left out.
  if (!root.value("controls").isArray()) {
    return Refusal{places.KeyLine("controls"), QStringLiteral("\"controls\" is a list")};
  }
  for (int i = 0; i < controls.size(); ++i) {
    MappingEntry entry;
    if (const auto error = ReadEntry(controls[i], entry)) {
      // The line is where the failing element starts, or the key's line when that element's start
      // was not recorded.
      return Refusal{places.ElementLine("controls", i), *error};
    }
    mapping.controls.push_back(entry);
  }
  const QJsonArray lights = root.value("lights").toArray();
  for (int i = 0; i < lights.size(); ++i) {
    MappingLight light;
    if (const auto error = ReadLight(lights[i], light)) {
      return Refusal{places.ElementLine("lights", i), *error};
    }
    mapping.lights.push_back(light);
  }
  return std::nullopt;
}

// A two-number address; the caller appends lsb when there is one.
QJsonArray MidiArray(const MidiAddress& midi) { return {midi.status, midi.data1}; }

QJsonObject EntryObject(const MappingEntry& entry) {
  QJsonArray midi = MidiArray(entry.midi);
  if (entry.lsb) {
    midi.append(*entry.lsb);
  }
  QJsonObject object{{"midi", midi}, {"control", controltable::Name(entry.control)}};
  if (entry.encoding != MidiEncoding::Absolute) {
    // Absolute is left out because ReadEncoding falls back to it.
    object["encoding"] = QLatin1String(kEncodings[static_cast<int>(entry.encoding)].name);
  }
  // A default entry gives the usual values, so only changed options are written and reading back
  // fills in the rest.
  const MappingEntry plain;
  for (const auto& [key, flag, usual] :
       {std::tuple{"invert", entry.invert, plain.invert},
        std::tuple{"soft_takeover", entry.softTakeover, plain.softTakeover},
        std::tuple{"shift", entry.shift, plain.shift}, std::tuple{"touch", entry.touch, false},
        std::tuple{"scratch", entry.scratch, false}}) {
    if (flag != usual) {
      object[QLatin1String(key)] = flag;
    }
  }
  if (entry.step != plain.step) {
    object["step"] = entry.step;
  }
  return object;
}

}  // namespace

// Matches by case-sensitive substring: port "My Controller MIDI 1" suits a mapping listing "My
// Controller" with 2. A mapping with no ports suits every port with 1, so a mapping that names the
// port ranks above it.
int MidiMapping::Suits(const QString& port) const {
  if (ports.isEmpty()) {
    return 1;
  }
  return std::any_of(ports.begin(), ports.end(),
                     [&](const QString& text) { return port.contains(text); })
             ? 2
             : 0;
}

namespace midimapping {

MappingRead Parse(const QByteArray& json, const QString& fileName) {
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
  // Built even when the syntax fails, to turn the parser's byte offset into a line.
  const Places places(json);
  const auto refuse = [&](int line, const QString& text) {
    return MappingRead{std::nullopt,
                       QStringLiteral("%1, line %2: %3").arg(fileName).arg(line).arg(text)};
  };
  if (parseError.error != QJsonParseError::NoError) {
    // The offset is clamped into the text before lines are counted.
    return refuse(places.LineAt(std::clamp(parseError.offset, 0, static_cast<int>(json.size()))),
                  parseError.errorString());
  }
  if (!document.isObject()) {
    return refuse(1, QStringLiteral("a mapping is one JSON object"));
  }
  MidiMapping mapping;
  if (const std::optional<Refusal> refusal = ReadMapping(document.object(), places, mapping)) {
    return refuse(refusal->line, refusal->text);
  }
  return {mapping, {}};
}

QByteArray ToJson(const MidiMapping& mapping) {
  QJsonArray controls;
  for (const MappingEntry& entry : mapping.controls) {
    controls.append(EntryObject(entry));
  }
  QJsonArray lights;
  for (const MappingLight& light : mapping.lights) {
    // on and off are always written, even at their defaults.
    lights.append(QJsonObject{{"control", controltable::Name(light.control)},
                              {"midi", MidiArray(light.midi)},
                              {"on", light.on},
                              {"off", light.off}});
  }
  // ports, controls and lights are always written, even when empty; shift only when set.
  QJsonObject root{{"korvel_mapping", kFormatVersion},
                   {"name", mapping.name},
                   {"ports", QJsonArray::fromStringList(mapping.ports)},
                   {"controls", controls},
                   {"lights", lights}};
  if (mapping.shift) {
    root["shift"] = MidiArray(*mapping.shift);
  }
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QStringList CloseNames(const QString& name) {
  std::vector<std::pair<int, QString>> near;
  for (const ControlAddress& address : controltable::Addresses()) {
    const QString candidate = controltable::Name(address);
    const int distance = EditDistance(name, candidate);
    // The allowed distance grows with the name: at least 2, or a third of its length, so a
    // 12-character name allows 4.
    if (distance <= std::max(2, static_cast<int>(name.size()) / 3)) {
      near.emplace_back(distance, candidate);
    }
  }
  // stable_sort keeps the table's order among equal distances, and at most five names are kept.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList names;
  for (std::size_t i = 0; i < near.size() && i < 5; ++i) {
    names << near[i].second;
  }
  return names;
}

}  // namespace midimapping
