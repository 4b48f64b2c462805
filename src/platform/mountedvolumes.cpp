/*
 * Builds the drive list: the root entry comes first, then home unless home is the root. After
 * those comes each mounted volume that is not pseudo, not the root and not home, labelled with the
 * display name Qt reports when that name differs from the mount point.
 */
#include "platform/mountedvolumes.h"

#include <QDir>
#include <QStorageInfo>

namespace {

// Pseudo file systems hold no media.
bool IsMediaVolume(const QStorageInfo& volume) {
  static const QStringList kSystemTypes = {"proc",   "sysfs",    "tmpfs",   "devtmpfs",   "devpts",
                                           "cgroup", "cgroup2",  "overlay", "squashfs",   "autofs",
                                           "mqueue", "debugfs",  "tracefs", "securityfs", "pstore",
                                           "bpf",    "configfs", "fusectl", "hugetlbfs",  "nsfs"};
  // The type is compared exactly against the list; volumes that are invalid or not ready are
  // skipped too.
  return volume.isValid() && volume.isReady() &&
         !kSystemTypes.contains(QString::fromUtf8(volume.fileSystemType()));
}

MountedVolume Volume(const QString& root, const QString& label) {
  // Root "/media/usb" with label "STICK" shows as "/media/usb [STICK]"; with no label, only the
  // root is shown.
  return {root, label.isEmpty() ? root : QStringLiteral("%1 [%2]").arg(root, label)};
}

}  // namespace

QVector<MountedVolume> MountedVolumes() {
  QVector<MountedVolume> volumes{Volume("/", QString())};
  const QString home = QDir::homePath();
  if (home != "/") {
    volumes.append(Volume(home, "Home"));
  }
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QString root = volume.rootPath();
    if (root == "/" || root == home || !IsMediaVolume(volume)) {
      continue;
    }
    volumes.append(Volume(root, volume.displayName() == root ? QString() : volume.displayName()));
  }
  return volumes;
}
