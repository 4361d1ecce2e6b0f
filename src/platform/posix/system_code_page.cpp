#include "platform/system_code_page.h"

namespace platform {

std::optional<std::string> Utf8FromSystemCodePage(std::string_view) { return std::nullopt; }

}  // namespace platform
