#include "library/commandline.h"

#include <QDir>

namespace {

// "/a" or "/b" counts as a switch only when a separator follows: on Linux "/audio/x.mp3" is a
// path, not deck A's switch in front of "dio/x.mp3".
bool StartsWithSwitch(const QString& commandLine, QChar deckLetter) {
  return commandLine.size() > 3 && commandLine[0] == '/' && commandLine[1] == deckLetter &&
         commandLine[2].isSpace();
}

}  // namespace

CommandLineSong ParseCommandLine(const QString& commandLine) {
  // The switches are exactly these lower-case characters; "/A" is the start of a path.
  if (StartsWithSwitch(commandLine, 'a')) {
    return {commandLine.mid(3), 0};
  }
  if (StartsWithSwitch(commandLine, 'b')) {
    return {commandLine.mid(3), 1};
  }
  return {commandLine, kNoDeckLoad};
}

QString WithAbsolutePath(const QString& commandLine, const QString& folder) {
  const CommandLineSong named = ParseCommandLine(commandLine);
  if (named.path.isEmpty() || named.path.startsWith('/')) {
    return commandLine;
  }
  const QString absolute = QDir(folder).absoluteFilePath(named.path);
  if (!named.deck) {
    return absolute;
  }
  return commandLine.left(3) + absolute;
}
