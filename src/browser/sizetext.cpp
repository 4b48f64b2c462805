/*
 * Formats byte counts two ways: integer-divided whole kilobytes for single files, and
 * locale-formatted two-decimal KB or MB for the total.
 */
#include "browser/sizetext.h"

#include <QLocale>

QString FileSizeText(qint64 bytes) { return QString::number(bytes / 1024) + "KB"; }

QString TotalSizeText(float totalBytes) {
  const double kilobytes = double(totalBytes) / 1024;
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  if (kilobytes > 1024) {
    return locale.toString(kilobytes / 1024, 'f', 2) + "MB";
  }
  return locale.toString(kilobytes, 'f', 2) + "KB";
}
