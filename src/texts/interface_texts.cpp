#include "texts/interface_texts.h"

#include "platform/private_profile.h"
#include "texts/text_encoding.h"

namespace texts {

std::string LanguageIniPath(const std::string& programDirectory) {
  return programDirectory + std::string(kLanguageIniName);
}

EncodedInterfaceTexts ReadInterfaceTextBytes(const std::string& iniPath) {
  // One read of the file serves every key, so the texts come from one state of it.
  const std::string profile = platform::ReadProfileFile(iniPath);
  EncodedInterfaceTexts result;
  for (const InterfaceTextKey& entry : kInterfaceTextKeys) {
    result.texts.*entry.text =
        platform::ReadProfileString(profile, kLanguageSection, entry.key, entry.defaultValue);
  }
  // The encoding is the whole file's: the keys alone could pass for UTF-8 by chance.
  result.encoding = LanguageFileEncoding(profile, result.texts.lang);
  return result;
}

}  // namespace texts
