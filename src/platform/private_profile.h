// FIXME: placeholder until the profile reader lands.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string ReadProfileString(std::string_view profile, std::string_view section,
                              std::string_view key, std::string_view defaultValue);

}  // namespace platform
