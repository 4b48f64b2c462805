/*
 * Reads just enough of a Standard MIDI File to turn ticks into seconds and back, and unwraps
 * RIFF-wrapped MIDI. Parse checks the header and walks each MTrk chunk with ScanTrack, which
 * gathers tempo changes and the track's end tick. It merges every tempo into one sorted map of
 * segments, each a start tick with seconds per tick, which SecondsAt and TickAt walk in order.
 * ByteReader never reads past its end: a short read sets a failure flag that stays set and yields
 * zeros, so a run of reads is checked once through Ok.
 */
#include "engine/decode/miditiming.h"

#include <algorithm>

namespace {

class ByteReader {
public:
  ByteReader(const QByteArray& data, int begin, int end) : data_(data), at_(begin), end_(end) {}

  bool AtEnd() const { return at_ >= end_; }
  bool Ok() const { return ok_; }
  int At() const { return at_; }

  std::uint32_t Byte() {
    if (at_ >= end_) {
      ok_ = false;
      return 0;
    }
    return static_cast<std::uint8_t>(data_[at_++]);
  }
  std::uint32_t Big(int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      value = (value << 8) | Byte();
    }
    return value;
  }
  // A variable-length quantity: at most four bytes of seven bits.
  std::uint32_t VarLength() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t byte = Byte();
      value = (value << 7) | (byte & 0x7f);
      if (!(byte & 0x80)) {
        return value;
      }
    }
    // A fourth byte still marked as continuing makes the quantity too long, and that fails the
    // reader.
    ok_ = false;
    return 0;
  }
  void Skip(std::uint32_t bytes) {
    // Comparing unsigned against what is left means a huge length cannot wrap at_; the reader ends
    // up at its end, failed.
    if (bytes > static_cast<std::uint32_t>(end_ - at_)) {
      ok_ = false;
      at_ = end_;
      return;
    }
    at_ += static_cast<int>(bytes);
  }

private:
  const QByteArray& data_;
  int at_;
  int end_;
  bool ok_ = true;
};

struct TrackScan {
  std::int64_t endTick = 0;
  std::vector<std::pair<std::int64_t, std::uint32_t>> tempos;  // tick, microseconds per beat
  bool ok = true;
};

TrackScan ScanTrack(const QByteArray& smf, int begin, int end) {
  TrackScan scan;
  ByteReader in(smf, begin, end);
  std::int64_t tick = 0;
  std::uint32_t runningStatus = 0;
  while (!in.AtEnd() && in.Ok()) {
    tick += in.VarLength();
    std::uint32_t status = in.Byte();
    if (status < 0x80) {
      // A data byte with no earlier channel status cannot be read.
      if (!runningStatus) {
        scan.ok = false;
        return scan;
      }
      status = runningStatus;
      // The byte just read was the message's first data byte.
      const int dataBytes = ((status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0) ? 0 : 1;
      in.Skip(dataBytes);
    } else if (status == 0xff) {
      const std::uint32_t type = in.Byte();
      const std::uint32_t length = in.VarLength();
      if (type == 0x51 && length == 3) {
        // A tempo of 0 would stop time: the shortest beat there is stands in for it.
        scan.tempos.emplace_back(tick, std::max<std::uint32_t>(1, in.Big(3)));
      } else {
        in.Skip(length);
      }
      if (type == 0x2f) {
        break;
      }
    } else if (status == 0xf0 || status == 0xf7) {
      in.Skip(in.VarLength());
    } else {
      runningStatus = status;
      // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the other channel
      // messages carry two.
      const int dataBytes = ((status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0) ? 1 : 2;
      in.Skip(dataBytes);
    }
  }
  scan.endTick = tick;
  scan.ok = in.Ok();
  return scan;
}

}  // namespace

std::optional<MidiTiming> MidiTiming::Parse(const QByteArray& smf) {
  ByteReader header(smf, 0, smf.size());
  if (!smf.startsWith("MThd")) {
    return std::nullopt;
  }
  header.Skip(4);
  const std::uint32_t headerLength = header.Big(4);
  header.Skip(2);  // format: every format's tracks share one time line
  const std::uint32_t trackCount = header.Big(2);
  const std::uint32_t division = header.Big(2);
  if (!header.Ok() || headerLength < 6 || trackCount == 0 || division == 0) {
    return std::nullopt;
  }
  header.Skip(headerLength - 6);

  MidiTiming timing;
  std::vector<std::pair<std::int64_t, std::uint32_t>> tempos;
  for (std::uint32_t track = 0; track < trackCount; ++track) {
    const int chunkStart = header.At();
    const bool isTrack = smf.mid(chunkStart, 4) == "MTrk";
    header.Skip(4);
    const std::uint32_t length = header.Big(4);
    // The size cap keeps begin + length within int; the Skip below then checks that the chunk fits
    // in what is left.
    if (!header.Ok() || !isTrack || length > static_cast<std::uint32_t>(smf.size())) {
      return std::nullopt;
    }
    const int begin = header.At();
    header.Skip(length);
    if (!header.Ok()) {
      return std::nullopt;
    }
    const TrackScan scan = ScanTrack(smf, begin, begin + static_cast<int>(length));
    if (!scan.ok) {
      return std::nullopt;
    }
    timing.lastTick_ = std::max(timing.lastTick_, scan.endTick);
    tempos.insert(tempos.end(), scan.tempos.begin(), scan.tempos.end());
  }

  // For example, division 0xE728 gives 256 − 0xE7 = 25 frames per second and 40 ticks per frame,
  // so one tick lasts 1/1000 s.
  if (division & 0x8000) {
    // SMPTE time: frames per second times ticks per frame, no tempo.
    const int framesPerSecond = 256 - static_cast<int>(division >> 8);
    const int ticksPerFrame = static_cast<int>(division & 0xff);
    if (framesPerSecond <= 0 || ticksPerFrame <= 0) {
      return std::nullopt;
    }
    timing.tempos_.push_back({0, 1.0 / (framesPerSecond * ticksPerFrame)});
    return timing;
  }
  const double ticksPerBeat = division;
  // A stable sort keeps file order for tempos on the same tick, so the later one wins when they
  // are merged below.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // For example, at 480 ticks per beat one tick lasts 500000 / 1e6 / 480 ≈ 0.00104 s.
  timing.tempos_.push_back({0, 500000.0 / 1e6 / ticksPerBeat});  // 120 beats per minute
  for (const auto& [tick, microsecondsPerBeat] : tempos) {
    const double secondsPerTick = microsecondsPerBeat / 1e6 / ticksPerBeat;
    // A tempo on the current segment's start tick, including tick 0, overwrites that segment
    // instead of adding an empty one.
    if (tick == timing.tempos_.back().tick) {
      timing.tempos_.back().secondsPerTick = secondsPerTick;
    } else {
      timing.tempos_.push_back({tick, secondsPerTick});
    }
  }
  return timing;
}

double MidiTiming::SecondsAt(std::int64_t tick) const {
  double seconds = 0;
  for (std::size_t i = 0; i < tempos_.size(); ++i) {
    // Each segment counts up to the next change or to tick, whichever comes first: at 0.001 s per
    // tick up to tick 1000 and 0.002 s after it, tick 1500 is 1 + 1 = 2 s.
    const std::int64_t segmentEnd = i + 1 < tempos_.size() ? tempos_[i + 1].tick : tick;
    const std::int64_t until = std::min(tick, segmentEnd);
    if (until > tempos_[i].tick) {
      seconds += (until - tempos_[i].tick) * tempos_[i].secondsPerTick;
    }
  }
  return seconds;
}

std::int64_t MidiTiming::TickAt(double seconds) const {
  double elapsed = 0;
  for (std::size_t i = 0; i < tempos_.size(); ++i) {
    const bool last = i + 1 == tempos_.size();
    const double segment =
        last ? 0 : (tempos_[i + 1].tick - tempos_[i].tick) * tempos_[i].secondsPerTick;
    // The target falls inside this segment, or it lies past every change and the last tempo runs
    // on.
    if (last || elapsed + segment > seconds) {
      // Held inside what a tick count can hold, however short a tick is.
      const double ticks = std::min((seconds - elapsed) / tempos_[i].secondsPerTick, 1e15);
      return tempos_[i].tick + static_cast<std::int64_t>(std::max(0.0, ticks));
    }
    elapsed += segment;
  }
  return 0;
}

QByteArray ExtractStandardMidi(const QByteArray& data) {
  if (data.startsWith("MThd")) {
    return data;
  }
  if (!data.startsWith("RIFF") || data.mid(8, 4) != "RMID") {
    return {};
  }
  // RIFF chunks after the form type: four-byte id, little-endian length, data, pad to even.
  int at = 12;
  // Only chunks whose 8-byte header fits are read; a length past the end shortens the returned
  // data to what is there.
  while (at + 8 <= data.size()) {
    const QByteArray id = data.mid(at, 4);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData() + at + 4);
    const qint64 length =
        bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<qint64>(bytes[3]) << 24);
    if (id == "data") {
      return data.mid(at + 8, static_cast<int>(std::min<qint64>(length, data.size() - at - 8)));
    }
    // Odd lengths take a pad byte, and clamping the step to the data size keeps it from
    // overflowing: a step past the end stops the loop.
    at += 8 + static_cast<int>(std::min<qint64>(length + (length & 1), data.size()));
  }
  return {};
}
