#pragma once

#include "platform/headphonebus.h"

#include <map>

// A headphone bus that remembers what it was told; `available` is whether a headphone output is
// set up.
class FakeHeadphoneBus : public HeadphoneBus {
public:
  bool available = true;
  std::map<Source, bool> cued;
  double mix = -1;
  double level = -1;

  bool Available() const override { return available; }
  void SetCue(Source source, bool on) override { cued[source] = on; }
  void SetMix(double masterShare) override { mix = masterShare; }
  void SetLevel(double fraction) override { level = fraction; }
};
