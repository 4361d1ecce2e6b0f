// What Windows says of a file beyond its identity: what tells it from a later file given the same
// file ID, its state, and what is found under a name a killed run may have left.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/result_file_ops.h"

namespace platform {

// The creation time, which a file that takes a freed file ID does not repeat; 0 where the system
// does not keep it.
unsigned long long IncarnationFrom(const BY_HANDLE_FILE_INFORMATION& info);

FileState StateOfHandle(HANDLE file);

// Opened for reading, sharing everything, without following a reparse point; see ResultFileOps.
std::optional<FoundFile> OpenFoundFile(const std::string& path);

bool LeadsToRegularFile(const std::string& path);

}  // namespace platform
