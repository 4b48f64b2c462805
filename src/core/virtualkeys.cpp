#include "core/virtualkeys.h"

#include <Qt>

namespace {

// xkb keycodes (the evdev code + 8) of the keys known by position.
constexpr quint32 kXkbLeftOfOne = 49;  // TLDE
constexpr quint32 kXkbOne = 10;        // AE01; AE02 to AE09 follow, then AE10 (0)
constexpr quint32 kXkbZero = 19;
constexpr quint32 kXkbComma = 59;   // AB08
constexpr quint32 kXkbPeriod = 60;  // AB09

int FromPosition(quint32 xkbKeycode) {
  if (xkbKeycode == kXkbLeftOfOne) {
    return vk::kLeftOfOne;
  }
  if (xkbKeycode >= kXkbOne && xkbKeycode < kXkbZero) {
    return vk::k1 + static_cast<int>(xkbKeycode - kXkbOne);
  }
  if (xkbKeycode == kXkbZero) {
    return vk::k0;
  }
  if (xkbKeycode == kXkbComma) {
    return vk::kComma;
  }
  if (xkbKeycode == kXkbPeriod) {
    return vk::kPeriod;
  }
  return 0;
}

struct KeyPair {
  int qtKey;
  int keyCode;
};

// Keys whose code is not their character; without a position the US layout's shifted digits
// and the grave accent stand for their keys.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, vk::kBack},
    {Qt::Key_Tab, vk::kTab},
    {Qt::Key_Backtab, vk::kTab},
    {Qt::Key_Return, vk::kReturn},
    {Qt::Key_Enter, vk::kReturn},
    {Qt::Key_Escape, vk::kEscape},
    {Qt::Key_PageUp, vk::kPageUp},
    {Qt::Key_PageDown, vk::kPageDown},
    {Qt::Key_End, vk::kEnd},
    {Qt::Key_Home, vk::kHome},
    {Qt::Key_Left, vk::kLeft},
    {Qt::Key_Up, vk::kUp},
    {Qt::Key_Right, vk::kRight},
    {Qt::Key_Down, vk::kDown},
    {Qt::Key_Insert, vk::kInsert},
    {Qt::Key_Delete, vk::kDelete},
    {Qt::Key_QuoteLeft, vk::kLeftOfOne},
    {Qt::Key_AsciiTilde, vk::kLeftOfOne},
    {Qt::Key_Exclam, vk::k1},
    {Qt::Key_At, vk::k2},
    {Qt::Key_NumberSign, vk::k1 + 2},
    {Qt::Key_Dollar, vk::k1 + 3},
    {Qt::Key_Percent, vk::k1 + 4},
    {Qt::Key_AsciiCircum, vk::k1 + 5},
    {Qt::Key_Ampersand, vk::k1 + 6},
    {Qt::Key_Asterisk, vk::k1 + 7},
    {Qt::Key_ParenLeft, vk::k1 + 8},
    {Qt::Key_ParenRight, vk::k0},
    {Qt::Key_Comma, vk::kComma},
    {Qt::Key_Less, vk::kComma},
    {Qt::Key_Period, vk::kPeriod},
    {Qt::Key_Greater, vk::kPeriod},
};

}  // namespace

int VirtualKeyCode(int qtKey, quint32 xkbKeycode) {
  if (const int byPosition = FromPosition(xkbKeycode)) {
    return byPosition;
  }
  if (qtKey == Qt::Key_Space || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) ||
      (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
    return qtKey;  // Qt's codes for these are their characters, as the virtual keys'
  }
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
    return vk::kF1 + (qtKey - Qt::Key_F1);
  }
  for (const KeyPair& pair : kKeys) {
    if (pair.qtKey == qtKey) {
      return pair.keyCode;
    }
  }
  return 0;
}
