// What the system says of an open file beyond its stat: what tells it from a later file given the
// same inode number, and whether it may be cut back.
#pragma once

#include <sys/stat.h>

#include "platform/result_file_ops.h"

namespace platform {

// The file's birth time in nanoseconds where the file system keeps one (statx), else its inode
// generation (ext2/3/4, XFS, Btrfs), else 0.
unsigned long long IncarnationOf(int fd);

// The file carries the append-only or the immutable flag.
bool IsAppendOnly(int fd);

FileState StateFrom(const struct stat& info);

// What has `path`, opened without following a link or waiting; see ResultFileOps.
std::optional<FoundFile> OpenFoundFile(const std::string& path);

}  // namespace platform
