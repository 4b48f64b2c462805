#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// How much room the file system that holds a folder has left for the user's files; tests give a
// disk of the size they need.
using FreeSpaceCall = std::function<std::optional<std::uint64_t>(const QString& folder)>;

// The bytes an ordinary user may still write in the file system of `folder` (statvfs); nothing
// when the system cannot tell.
std::optional<std::uint64_t> SystemFreeSpace(const QString& folder);
