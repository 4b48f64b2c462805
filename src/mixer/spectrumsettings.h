#pragma once

#include <cstdint>

class QObject;

// The spectrum strip's settings record, as the main window keeps it for its whole life and
// hands a copy to the analyser. It is an in-process structure: its fields and values are kept,
// not a byte layout (the surface is an object pointer, wider than four bytes on 64-bit
// systems). Fields the analyser does not use stay at 0.
struct SpectrumSettings {
  enum DisplayMode : std::int32_t {
    kBars = 0,   // a filled bar per band
    kPeaks = 2,  // a short mark per band at its level, with a thin trace below
  };

  QObject* surface = nullptr;  // the picture box drawn on (picFFT)
  std::int16_t reserved4 = 0;
  std::int16_t reserved6 = 0;
  std::int32_t reserved8 = 0;
  std::int16_t bandCount = 70;  // bands across the strip, spaced evenly in octaves
  std::int32_t reserved16 = 0;
  std::int32_t fallPerFrame = 2;  // how far a band may fall per frame, in hundredths of its height
  std::int32_t topFrequencyHz = 15500;  // the top of the highest band
  std::int16_t reserved28 = 0;
  std::int16_t reserved30 = 0;
  std::int16_t reserved32 = 0;
  std::int16_t reserved34 = 0;
  std::int32_t displayMode = kBars;     // 0 or 2, switched by a double-click
  std::int32_t sampleRateHz = 22050;    // the highest frequency analysed: half the capture rate
  std::int16_t logarithmicLevels = -1;  // true (-1): levels shown in decibels
  std::int16_t fftSize = 256;           // samples per analysis

  // ConfigureSpectrum's values.
  static SpectrumSettings AtStartUp(QObject* surface) {
    SpectrumSettings settings;
    settings.surface = surface;
    return settings;
  }
  // The double-click: 0 becomes 2, anything else 0.
  void SwitchDisplayMode() { displayMode = displayMode == kBars ? kPeaks : kBars; }
};
