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
