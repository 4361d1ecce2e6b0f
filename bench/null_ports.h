// What the bench programs share: a status line and a shell that do nothing (the window would not
// repaint during a run anyway, and nothing is to be shown), the search they time, and how its
// failure is told.
#pragma once

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "extraction/search_run.h"
#include "ports/io_error.h"

namespace bench {

class NullStatusLine final : public ports::StatusLine {
 public:
  void SetText(std::string_view) override {}
};

class NullShell final : public ports::Shell {
 public:
  void Open(const std::string&) override {}
};

// The search the Search button would run on INPUT into RESULT by TEMPLATE, with rewrite on.
inline extraction::SearchSettings RewriteSettings(const char* input, const char* result,
                                                  const char* extractionTemplate) {
  extraction::SearchSettings settings;
  settings.inputPath = input;
  settings.resultPath = result;
  settings.extractionTemplate = extractionTemplate;
  settings.rewrite = true;
  return settings;
}

// Runs `run`, returning what it returns, or 1 once a failure of it has been told on stderr.
template <typename Run>
int RunTellingFailures(const char* program, const Run& run) {
  try {
    return run();
  } catch (const ports::IoError& error) {
    std::fprintf(stderr, "%s: %s (code %d)\n", program, error.what(), error.code());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
  }
  return 1;
}

}  // namespace bench
