// Whether a run's cut lines replace the result file's content or follow it: the one choice the
// window's check box, the command line's --append and the result file's transaction all make.
#pragma once

namespace ports {

enum class ResultMode {
  kRewrite,  // the cut lines replace the file's content; the file is created when there is none
  kAppend,   // the cut lines follow the present content; the file is created when there is none
};

}  // namespace ports
