#include "platform/private_profile.h"

namespace platform {

std::string ReadProfileString(std::string_view, std::string_view, std::string_view,
                              std::string_view defaultValue) {
  return std::string(defaultValue);
}

}  // namespace platform
