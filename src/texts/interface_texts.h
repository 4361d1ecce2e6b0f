// FIXME: placeholder until the interface texts land.
#pragma once

#include <string>

namespace texts {

struct InterfaceTexts {
  std::string lang, Volb1, Volb2, Volb3, Vobtok, VoChb1, VoChb2, VoChb3, Vores1, Vores2, Vores3,
      Vores4, Vores5;
};

InterfaceTexts ReadInterfaceTexts(const std::string& iniPath);

}  // namespace texts
