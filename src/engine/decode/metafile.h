#pragma once

#include <QByteArray>
#include <QString>

// RealMedia (ram, rmm) and Windows Media (asx) metafiles are text files that name the media to
// play. Korvel plays the first entry that is a local file.

// True when `extension` (lower case, no dot) names a metafile type and `head`, the start of the
// file, is text rather than a media container given that extension.
bool IsTextMetafile(const QString& extension, const QByteArray& head);

// The absolute path of the first entry of the metafile at `metafilePath` (content `text`) that
// is an existing regular file: a "file:" URL or a path, relative paths taken from the
// metafile's folder. Network entries (rtsp:, http:, ...) are passed over. Empty when none is.
QString FirstLocalEntry(const QString& metafilePath, const QByteArray& text);
