#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// RealMedia (ram, rmm) and Windows Media (asx) metafiles are text files that name the media to
// play. Korvel plays the first entry that is a local file.

// True when `extension` (lower case, no dot) names a metafile type and `head`, the start of the
// file, is text rather than a media container given that extension.
bool IsTextMetafile(const QString& extension, const QByteArray& head);

// The absolute paths of the entries of the metafile at `metafilePath` (content `text`) that are
// existing regular files, in order: "file:" URLs or paths, relative paths taken from the
// metafile's folder. Network entries (rtsp:, http:, ...) are passed over.
QStringList LocalEntries(const QString& metafilePath, const QByteArray& text);
