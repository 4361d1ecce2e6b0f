// Runs one search the way the Search button would, with rewrite on, so that its time and memory can
// be measured from outside by the benchmark script. Nothing is shown and no status is kept: the
// window would not repaint during a run anyway.
//
// Usage: run_search_driver INPUT RESULT TEMPLATE
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

#include "extraction/io_error.h"
#include "extraction/search_run.h"
#include "null_ports.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT RESULT TEMPLATE\n", argv[0]);
    return 2;
  }
  extraction::SearchSettings settings;
  settings.inputPath = argv[1];
  settings.resultPath = argv[2];
  settings.extractionTemplate = argv[3];
  settings.rewrite = true;
  bench::NullStatusLine statusLine;
  bench::NullShell shell;
  try {
    extraction::RunSearch(settings, extraction::StatusMessages{}, statusLine, shell);
  } catch (const extraction::IoError& error) {
    std::fprintf(stderr, "%s: %s (code %d)\n", argv[0], error.what(), error.code());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", argv[0]);
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
