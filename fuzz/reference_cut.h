// What every fuzz target checks the engine against: the rule applied line by line, as plainly as
// it is stated, and a way to read the template's parts from the first bytes of a fuzz input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extraction/extraction_rule.h"
#include "extraction/line_end.h"
#include "support/line_splitter.h"

namespace fuzz {

// The cut of every line of `bytes`, each followed by the line end.
inline std::string ReferenceCut(std::string_view bytes, const extraction::TemplateParts& parts,
                                extraction::LineEnd lineEnd = extraction::LineEnd::kCrLf) {
  std::string out;
  support::LineSplitter splitter;
  auto cut = [&](std::string_view line) {
    out.append(extraction::TrimLine(line, parts));
    out.append(lineEnd == extraction::LineEnd::kCrLf ? "\r\n" : "\n");
  };
  splitter.Feed(bytes, cut);
  splitter.Finish(cut);
  return out;
}

// Short parts from a small alphabet, so that they are often found; now and then a longer one.
inline std::string FuzzedPart(FuzzedDataProvider& data) {
  return data.ConsumeRandomLengthString(data.ConsumeBool() ? 3 : 20);
}

inline extraction::TemplateParts FuzzedParts(FuzzedDataProvider& data) {
  extraction::TemplateParts parts;
  parts.prefix = FuzzedPart(data);
  parts.suffix = FuzzedPart(data);
  return parts;
}

// Ends the run with the first difference, so that the fuzzer keeps the input.
inline void ExpectSame(std::string_view what, const std::string& actual,
                       const std::string& expected) {
  if (actual == expected) return;
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  std::fprintf(stderr, "%.*s: sizes %zu and %zu, first difference at byte %zu\n",
               static_cast<int>(what.size()), what.data(), actual.size(), expected.size(), at);
  std::abort();
}

}  // namespace fuzz
