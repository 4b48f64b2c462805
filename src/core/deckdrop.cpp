/*
 * Turns a drop on a deck into library additions: dropped files come first, otherwise a text naming
 * an existing file.
 */
#include "core/deckdrop.h"

#include "library/fileaccess.h"
#include "library/songlibrary.h"
#include "platform/shiftstate.h"

void DropOnDeck(SongLibrary& library, const QStringList& files, const QString& text, int deck,
                int shiftState) {
  // Only Ctrl with no other key loads onto the deck.
  const LoadOntoDeck loadOnto = shiftState == CtrlBit ? LoadOntoDeck(deck) : kNoDeckLoad;
  if (!files.isEmpty()) {
    library.AddFileList(files, loadOnto);
    return;
  }
  const QString named = ExistingFilePath(text);
  if (!named.isEmpty()) {
    library.AddToPlayList(named, loadOnto, ColumnFit::Now);
  }
}
