// The interface texts: the window's captions and the run's status messages, which "language.ini" in
// the program directory can replace so that the window can be translated. The keys of its section
// "language" are read in a fixed order, each with its default; a missing file, section or key
// leaves the default, and reading never fails. The texts come as the file's bytes with the
// encoding found for the whole file (see text_encoding.h), for each window to turn into its own
// characters.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "texts/text_encoding.h"

namespace texts {

// Members are named after their keys: `lang`, seven captions, then messages 1 to 5.
struct InterfaceTexts {
  std::string lang, Volb1, Volb2, Volb3, Vobtok, VoChb1, VoChb2, VoChb3, Vores1, Vores2, Vores3,
      Vores4, Vores5;
};

struct InterfaceTextKey {
  std::string_view key;
  std::string_view defaultValue;
  std::string InterfaceTexts::*text;
};

// Every key, in the order it is read. The trailing blanks of "Found: " and "Save in: " belong to
// the messages: the count or path is written right after them.
inline constexpr std::array<InterfaceTextKey, 13> kInterfaceTextKeys{{
    {"lang", "eng", &InterfaceTexts::lang},
    {"Volb1", "Name for searching strings:", &InterfaceTexts::Volb1},
    {"Volb2", "Save in:", &InterfaceTexts::Volb2},
    {"Volb3", "String for read:", &InterfaceTexts::Volb3},
    {"Vobtok", "Search", &InterfaceTexts::Vobtok},
    {"VoChb1", "Number lines as:", &InterfaceTexts::VoChb1},
    {"VoChb2", "Rewrite result file", &InterfaceTexts::VoChb2},
    {"VoChb3", "Show result file", &InterfaceTexts::VoChb3},
    {"Vores1", "Found: ", &InterfaceTexts::Vores1},
    {"Vores2", "Save in: ", &InterfaceTexts::Vores2},
    {"Vores3", "Search is finished", &InterfaceTexts::Vores3},
    {"Vores4", "0 string found", &InterfaceTexts::Vores4},
    {"Vores5", "", &InterfaceTexts::Vores5},
}};

inline constexpr std::string_view kLanguageIniName = "language.ini";
inline constexpr std::string_view kLanguageSection = "language";

// The value of `lang` that names Russian; it only chooses the code page of a file that is not
// UTF-8.
inline constexpr std::string_view kRussianLang = "rus";

// The credit caption of Label4, which the file cannot change. It is in caption form: "&&" shows as
// one "&", and the line break is LF then CR, in that order.
inline constexpr std::string_view kCreditCaption = "Quorran-programs\n\r&& Pelomir labs";

// Where "language.ini" lies for a program in `programDirectory` (which ends in its separator).
std::string LanguageIniPath(const std::string& programDirectory);

struct EncodedInterfaceTexts {
  InterfaceTexts texts;  // the file's bytes; a default is ASCII, the same in every encoding
  TextEncoding encoding = TextEncoding::kUtf8;
};

// The texts of the file at `iniPath` as its bytes; every default when there is no such file.
EncodedInterfaceTexts ReadInterfaceTextBytes(const std::string& iniPath);

}  // namespace texts
