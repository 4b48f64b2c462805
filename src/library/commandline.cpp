#include "library/commandline.h"

CommandLineSong ParseCommandLine(const QString& commandLine) {
  // The switches are exactly these lower-case characters; "/A" is the start of a path.
  if (commandLine.startsWith(QLatin1String("/a"))) {
    return {commandLine.mid(3), 0, true};
  }
  if (commandLine.startsWith(QLatin1String("/b"))) {
    return {commandLine.mid(3), 1, true};
  }
  return {commandLine, 0, false};
}
