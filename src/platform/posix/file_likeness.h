// What a new file must be given to take an existing file's place unchanged but for its content:
// its group, permission bits, extended attributes (access control lists among them) and inode
// flags.
#pragma once

#include <sys/stat.h>

namespace platform {

// Gives `made` what `target` (described by `info`) carries besides its content; false where
// something cannot be copied, or would give access the target did not give.
bool MakeLike(int made, int target, const struct stat& info);

}  // namespace platform
