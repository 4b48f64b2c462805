/*
 * Turns key presses and transport clicks into changes on the control surface. Form_KeyDown sends
 * exactly Ctrl+Shift with a key at or above vk::k0 to JumpToLetter, and every other key to Act.
 * Act looks the key up in the key map and presses or sets the bound control. Unless Act reports a
 * refusal, both decks' time displays are then refreshed.
 */
#include "core/keyhandler.h"

#include "core/console.h"
#include "core/consolecontrols.h"
#include "core/controlsurface.h"
#include "core/keymap.h"
#include "core/virtualkeys.h"
#include "library/playlistmodel.h"
#include "platform/shiftstate.h"

KeyHandler::KeyHandler(ControlSurface& surface, PlaylistModel& rows, Console& console,
                       QObject* parent)
    : QObject(parent), surface_(surface), rows_(rows), console_(console) {}

void KeyHandler::Form_KeyDown(int keyCode, int shift, KeyPress press) {
  if (shift == (ShiftBit | CtrlBit) && keyCode >= vk::k0) {
    // Ctrl+Shift with a key is the search by first letter, F-keys included (F9 is "x").
    if (JumpToLetter(QString(QChar(keyCode)).toLower())) {
      surface_.ShowBanner();
    }
    return;
  }
  if (Act(keyCode, shift, press)) {
    console_.TimeDisplay().RefreshDecks();
  }
}

bool KeyHandler::Act(int keyCode, int shift, KeyPress press) {
  const std::optional<KeyBinding> binding = keymap::Find(keyCode, shift);
  if (!binding) {
    return true;
  }
  // A held key's repeats are dropped, with no refresh, unless the control's table entry says it
  // repeats.
  if (press == KeyPress::Repeat && !controltable::Spec(binding->target.control).repeats) {
    return false;
  }
  if (binding->value == KeyBinding::kFlip) {
    return !surface_.TryPress(binding->target);
  }
  return !surface_.TrySet(binding->target, binding->value);
}

void KeyHandler::TransportClicked(int deck, int image) {
  if (deck < 0 || deck >= kDeckCount) {
    return;
  }
  static constexpr Control kImageControls[] = {Control::Cue, Control::Play, Control::Back};
  if (image < ConsoleControls::ImgCue || image > ConsoleControls::ImgBack) {
    return;
  }
  if (!surface_.TrySet(deck, kImageControls[image], 1)) {
    console_.TimeDisplay().RefreshDecks();
  }
}

bool KeyHandler::JumpToLetter(const QString& letter) {
  const int selected = rows_.SelectedRow();
  if (selected < 0) {
    return false;
  }
  const int rowCount = rows_.RowCount();
  const int column = rows_.SortColumn();
  for (int step = 1; step < rowCount; ++step) {
    // Steps 1 to rowCount-1 wrap past the end and skip the selected row: with 5 rows and row 3
    // selected, rows 4, 0, 1 and 2 are tried in that order.
    const int row = (selected + step) % rowCount;
    if (rows_.RowAt(row).texts[static_cast<size_t>(column)].left(1).toLower() == letter) {
      rows_.Select(rows_.KeyAt(row));
      break;
    }
  }
  return true;
}
