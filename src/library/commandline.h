#pragma once

#include "library/songloader.h"

#include <QString>

// The song named on Korvel's command line: "/a" or "/b", one separating character and a path add
// the file and load it onto deck A or B; any other text is a path to add without loading.
struct CommandLineSong {
  QString path;
  LoadOntoDeck deck;
};

CommandLineSong ParseCommandLine(const QString& commandLine);

// The same command line with a relative path made absolute against the given folder, so another
// process (the running Korvel) reads it as this one would.
QString WithAbsolutePath(const QString& commandLine, const QString& folder);
