#include "texts/interface_texts.h"

#include "platform/private_profile.h"

namespace texts {

std::string LanguageIniPath(const std::string& programDirectory) {
  return programDirectory + std::string(kLanguageIniName);
}

InterfaceTexts ReadInterfaceTexts(const std::string& iniPath) {
  // One read of the file serves every key, so the texts come from one state of it.
  const std::string profile = platform::ReadProfileFile(iniPath);
  InterfaceTexts result;
  for (const InterfaceTextKey& entry : kInterfaceTextKeys) {
    result.*entry.text =
        platform::ReadProfileString(profile, kLanguageSection, entry.key, entry.defaultValue);
  }
  return result;
}

}  // namespace texts
