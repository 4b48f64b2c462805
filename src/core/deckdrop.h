#pragma once

#include <QString>
#include <QStringList>

class SongLibrary;

// Media dropped on a deck's picture area. A list of files is added to the playlist in its order,
// the first one also loaded onto the deck when exactly Ctrl is held (shiftState 2); otherwise a
// dropped text that names an existing file is added the same way. Anything else, such as a
// playlist row's key, is ignored.
void DropOnDeck(SongLibrary& library, const QStringList& files, const QString& text, int deck,
                int shiftState);
