// A fresh folder of its own for one test, under the system's temporary folder, made the same way
// on every system the tests run on. The caller removes it when done.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace support {

// A new, empty folder named after `stem`; throws when none can be made.
inline std::filesystem::path MakeTempFolder(std::string_view stem) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path folder = base / (std::string(stem) + "-" + std::to_string(random()));
    // create_directory says false for a folder that was there already: another test's.
    if (std::filesystem::create_directory(folder)) return folder;
  }
  throw std::runtime_error("no temporary folder could be made for " + std::string(stem));
}

}  // namespace support
