#pragma once

#include <QString>
#include <QVector>

// The mounted volumes that play the part of drives: "/" first, then the user's home, then the
// other mounts in the order the system lists them.
struct MountedVolume {
  QString root;  // the mount point, e.g. "/" or "/media/usb"
  QString name;  // what the drive list shows
};

QVector<MountedVolume> MountedVolumes();
