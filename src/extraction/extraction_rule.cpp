#include "extraction/extraction_rule.h"
namespace extraction {
TemplateParts ParseTemplate(std::string_view, std::string_view, std::string_view, bool) { return {}; }
std::string_view TrimLine(std::string_view line, const TemplateParts&) { return line; }
}  // namespace extraction
