/*
 * Turns a file name into its Type text through two registry reads: extension to class, then class
 * to description.
 */
#include "browser/filetypename.h"

QString GetFileTypeName(const RegistryReader& registry, const QString& name) {
  const qsizetype dot = name.lastIndexOf('.');
  if (dot < 0) {
    return name + " File";
  }
  const QString extension = name.mid(dot);
  const RegistryValue className =
      registry.RegReadValue(RegistryHive::ClassesRoot, extension.toLower(), "");
  if (className.IsEmpty()) {
    return extension.mid(1) + " File";
  }
  const RegistryValue description =
      registry.RegReadValue(RegistryHive::ClassesRoot, className.Text(), "");
  return description.IsEmpty() ? className.Text() : description.Text();
}
