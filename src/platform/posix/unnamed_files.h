// Files with no name yet (Linux's O_TMPFILE), and giving one its name.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// A file with no name in `folder`; -1 with errno EOPNOTSUPP where the file system makes none.
int OpenUnnamed(const std::string& folder, mode_t mode);

// Gives an unnamed file a name; false with errno set where that fails.
bool LinkUnnamed(int fd, const std::string& path);

}  // namespace platform
