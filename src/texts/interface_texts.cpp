#include "texts/interface_texts.h"

namespace texts {

InterfaceTexts ReadInterfaceTexts(const std::string&) { return {}; }

}  // namespace texts
