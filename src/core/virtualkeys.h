#pragma once

#include <QtGlobal>

// The key codes the keyboard map speaks: the classic virtual-key codes (letters and digits are
// their upper-case characters, F1 is 112, the key left of 1 is 192).
namespace vk {
inline constexpr int kBack = 8;
inline constexpr int kTab = 9;
inline constexpr int kReturn = 13;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kEnd = 35;
inline constexpr int kHome = 36;
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;
inline constexpr int kInsert = 45;
inline constexpr int kDelete = 46;
inline constexpr int k0 = 48;
inline constexpr int k1 = 49;
inline constexpr int k2 = 50;
inline constexpr int kA = 65;
inline constexpr int kZ = 90;
inline constexpr int kF1 = 112;
inline constexpr int kF5 = 116;
inline constexpr int kF6 = 117;
inline constexpr int kF7 = 118;
inline constexpr int kF8 = 119;
inline constexpr int kF9 = 120;
inline constexpr int kF12 = 123;
inline constexpr int kF24 = 135;
inline constexpr int kComma = 188;
inline constexpr int kPeriod = 190;
inline constexpr int kLeftOfOne = 192;
}  // namespace vk

// The one place where a Qt key becomes a virtual-key code; 0 for a key the map has no code for.
// xkbKeycode: the key's position as X11 and Wayland report it (QKeyEvent::nativeScanCode there),
// 0 where the platform gives none. The digit row, the key left of 1, the comma key (right of M
// on a US keyboard) and the period key are known by their position, so they work on every layout
// and with Shift held; everything else by Qt's key.
int VirtualKeyCode(int qtKey, quint32 xkbKeycode);
