#include "chrome/lowerpanel.h"

#include "chrome/windowoutline.h"
#include "core/shiftstate.h"

LowerPanel::LowerPanel(WindowOutline& outline, QObject* parent)
    : QObject(parent), outline_(outline) {}

void LowerPanel::SetLowerPanel(bool open) {
  open_ = open;
  outline_.SetLowerPanel(open, playlistVisible_);
  emit openChanged(open);
}

void LowerPanel::setPlaylistVisible(bool visible) {
  playlistVisible_ = visible;
  emit playlistVisibleChanged(visible);
}

void LowerPanel::ExplorerPressed(Qt::KeyboardModifiers modifiers) {
  if (ShiftState(modifiers) == kShiftBit) {
    emit openBrowserRequested();
    return;
  }
  if (showsPlaylist()) {
    SetLowerPanel(false);
  } else {
    setPlaylistVisible(true);
    SetLowerPanel(true);
  }
  emit spectrumVisibleChanged(!playlistVisible_);
}

void LowerPanel::MixerClicked() {
  if (showsMixer()) {
    SetLowerPanel(false);
  } else {
    setPlaylistVisible(false);
    SetLowerPanel(true);
  }
  emit spectrumVisibleChanged(!playlistVisible_);
}
