#pragma once

#include <QString>

// One entry of the browser's list: a folder (its key is its full path) or a file (no key).
struct BrowserEntry {
  QString text;      // the folder's or file's own name, or an error description
  QString key;       // a folder's full path; empty for a file
  QString type;      // the Type column
  QString size;      // the Size column; empty for folders and unreadable files
  QString modified;  // the Modified column; empty for folders and unreadable files
  int image = 0;     // position in the image list (1 open folder, 2 folder, 3 document, ...)

  bool IsFolder() const { return !key.isEmpty(); }
};
