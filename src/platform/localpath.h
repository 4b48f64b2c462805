#pragma once

#include <QString>

#include <optional>

// Paths as Linux has them, for texts that come from files: playlist entries, metafile references.

// A path that does not start with "/" is taken from the folder. Qt alone would take a path
// starting with ":" for one of the program's own built-in resources.
QString AbsolutePath(const QString& path, const QString& folder);

// The local file a playlist entry names: a path (relative ones from the folder) or a file:// URL.
// Nothing for an empty entry or a URL of anything else, which is never fetched.
std::optional<QString> LocalPathOfEntry(const QString& entry, const QString& folder);

// File names as the bytes Linux keeps. A name that is not valid UTF-8 (a Latin-1 name from an
// old collection) would lose its odd bytes to replacement characters in a QString, and the file
// could never be found again; here each such byte becomes a lone surrogate (U+DC80 to U+DCFF),
// which no valid text holds, and FileNameBytes gives the same bytes back.
QString FileNameFromBytes(const QByteArray& bytes);
QByteArray FileNameBytes(const QString& name);

// True when the name (as FileNameFromBytes gives it, odd bytes and all) is a regular file, or a
// link to one. QFileInfo would look for the name with its odd bytes replaced.
bool IsRegularFile(const QString& name);
// The folder this process runs in, as FileNameFromBytes gives it (QDir::currentPath would
// replace its odd bytes).
QString CurrentFolder();
