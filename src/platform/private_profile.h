// A private-profile (INI) reader that gives what the desktop platform's own reader gives, so that a
// "language.ini" written for that platform reads the same here. The parsing works on bytes it is
// handed; ReadProfileFile is the only part that touches the disk. The rules it follows:
//  - lines: CR LF, LF alone and CR alone each end a line; blank and whitespace-only lines are
//    skipped;
//  - blanks: space, tab and vertical tab are trimmed at both ends of a line, inside the brackets
//    of a header, around a key and around a value; inner blanks stay;
//  - comments: a line whose first non-blank is ';' is a comment; ';' anywhere else is data, and so
//    is '#';
//  - headers: a line whose first non-blank is '[' names a section that runs to the first ']' (or to
//    the end of the line), trimmed; the rest of the line is ignored;
//  - names: section and key names match ignoring ASCII case; values keep their case;
//  - keys: a key ends at the first '='; a line without '=' is no key; lines before the first header
//    belong to no section and are never found;
//  - repeats: only the first section of a given name is searched, and in it the first occurrence of
//    a key wins;
//  - quotes: a trimmed value of two or more bytes that begins and ends with the same quote (" or ')
//    loses exactly that pair;
//  - empty values: "key=" gives the empty string; the default comes back only when the file, the
//    section or the key is missing;
//  - length: at most 2047 bytes of a value count (a 2048-byte buffer), cut after the quotes go;
//  - bytes: nothing is converted; a UTF-8 byte order mark is not skipped, so it spoils a header on
//    the first line;
//  - missing files: a missing, unreadable or folder path reads as an empty profile; nothing throws;
//  - size: only the first mebibyte of a file is read, without the line that limit cuts through.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The value of key in section of the profile held in `profile` (the file's bytes), as the
// platform's reader gives it with a 2048-byte buffer; `defaultValue` when absent.
std::string ReadProfileString(std::string_view profile, std::string_view section,
                              std::string_view key, std::string_view defaultValue);

// The bytes of the profile file at `path`, up to the size limit; empty when it is missing,
// unreadable or not a regular file.
std::string ReadProfileFile(const std::string& path) noexcept;

}  // namespace platform
