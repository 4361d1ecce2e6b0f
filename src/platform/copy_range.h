// One loop for every copy of bytes between the files of a result's run: into a journal, back
// from it, from a staged file, out of the middle of an append.
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "platform/result_file_ops.h"

namespace platform {

inline constexpr unsigned long long kToTheEnd = std::numeric_limits<unsigned long long>::max();

// Copies `length` bytes (to the end of `from` with kToTheEnd) of `from` at `fromOffset` to `to`
// at `toOffset`, or only reads them where `to` is kNoFile, through `buffer` (which keeps its
// size); `seen`, where given, sees each piece on its way. Returns how many bytes there were:
// fewer than `length` only where `from` ended first.
unsigned long long CopyRange(ResultFileOps& ops, FileHandle from, unsigned long long fromOffset,
                             FileHandle to, unsigned long long toOffset, unsigned long long length,
                             std::string& buffer,
                             const std::function<void(std::string_view)>& seen = {});

}  // namespace platform
