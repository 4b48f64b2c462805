#pragma once

#include "platform/mixerdevice.h"

#include <algorithm>
#include <map>

// A mixer device made of the lines and controls a test gives it, keeping the levels set on it.
class FakeMixerDevice : public MixerDevice {
public:
  std::vector<Line> Lines() const override { return lines; }
  std::vector<Control> Controls() const override { return controls; }
  std::optional<double> Level(std::int32_t id) const override {
    if (!Knows(id)) {
      return std::nullopt;
    }
    const auto found = levels.find(id);
    return found == levels.end() ? 0.5 : found->second;
  }
  bool SetLevel(std::int32_t id, double fraction) override {
    if (!Knows(id)) {
      return false;
    }
    levels[id] = std::clamp(fraction, 0.0, 1.0);
    return true;
  }

  std::vector<Line> lines;
  std::vector<Control> controls;
  std::map<std::int32_t, double> levels;

private:
  bool Knows(std::int32_t id) const {
    for (const Line& line : lines) {
      if (line.id == id) {
        return true;
      }
    }
    for (const Control& control : controls) {
      if (control.id == id) {
        return true;
      }
    }
    return false;
  }
};

// Device 0 is the given fake; there are no others.
class FakeMixerDevices : public MixerDevices {
public:
  std::shared_ptr<MixerDevice> Device(int mixerId) override {
    return mixerId == 0 ? device : nullptr;
  }
  std::shared_ptr<FakeMixerDevice> device = std::make_shared<FakeMixerDevice>();
};
