// Runs one search the way the Search button would, with rewrite on, so that its time and memory can
// be measured from outside by the benchmark script. Nothing is shown and no status is kept: the
// window would not repaint during a run anyway.
//
// Usage: run_search_driver INPUT RESULT TEMPLATE
#include <cstdio>

#include "extraction/search_run.h"
#include "null_ports.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT RESULT TEMPLATE\n", argv[0]);
    return 2;
  }
  const extraction::SearchSettings settings = bench::RewriteSettings(argv[1], argv[2], argv[3]);
  bench::NullStatusLine statusLine;
  bench::NullShell shell;
  return bench::RunTellingFailures(argv[0], [&] {
    extraction::RunSearch(settings, extraction::StatusMessages{}, statusLine, shell);
    return 0;
  });
}
