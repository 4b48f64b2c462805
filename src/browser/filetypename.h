#pragma once

#include "browser/registryreader.h"

#include <QString>

// The Type column's text for a file name without folder: the description of the extension's class,
// or the class name when the description is empty; "<extension> File" (case as written, without
// the dot) when the extension has no class; "<name> File" for a name without a dot.
QString GetFileTypeName(const RegistryReader& registry, const QString& name);
