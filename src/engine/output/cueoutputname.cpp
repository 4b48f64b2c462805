/*
 * Maps the settings' headphone-output names to CueLayout values and back: an unknown name gives
 * None, and None gives an empty name.
 */
#include "engine/output/cueoutputname.h"

CueLayout CueLayoutNamed(const QString& name) {
  if (name == "split") {
    return CueLayout::Split;
  }
  if (name == "channels34") {
    return CueLayout::Channels34;
  }
  return CueLayout::None;
}

QString CueOutputName(CueLayout layout) {
  switch (layout) {
    case CueLayout::Split:
      return "split";
    case CueLayout::Channels34:
      return "channels34";
    case CueLayout::None:
      break;
  }
  return {};
}
