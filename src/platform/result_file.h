// The file the cut lines are written to. Writes go straight to the system (callers buffer), short
// writes are completed, and every failure of opening, writing or closing is an IoError.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class ResultMode {
  kRewrite,  // create the file, or empty it when it exists
  kAppend,   // write after the present content; create the file when there is none
  kReplace,  // write a new file beside the existing one and put it in its place on Close
};

class ResultFile {
 public:
  ResultFile(const std::string& path, ResultMode mode);
  // Closes without reporting; an unfinished replacement is discarded and the original kept.
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  void Write(std::string_view bytes);
  void Close();

 private:
  int fd_ = -1;
  std::string replacedPath_;  // kReplace: the real file that the temporary one will replace
  std::string temporaryPath_;
};

}  // namespace platform
