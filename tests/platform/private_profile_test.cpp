/*
 * Two kinds of test cover the profile reader: ReadProfileString is given profile text held in
 * memory, while ReadProfileFile is given real files in a temporary folder. Each test walks a table
 * of named rows and compares the result with the expected bytes. The last test joins the two,
 * passing the bytes read from disk on to the key lookup, so a file that was cut must still yield
 * its first key.
 */
#include "platform/private_profile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace {

using platform::ReadProfileFile;
using platform::ReadProfileString;
using namespace std::string_literals;

TEST(ReadProfileString, FollowsThePlatformReader) {
  // 2047 bytes is the longest value returned whole; of the 3000 bytes only the first 2047 come
  // back. With quotes around it the fitting value takes 2049 bytes, yet all 2047 inner ones are
  // expected, so the quotes have to go before the length is limited.
  const std::string fits(2047, 'a');
  const std::string tooLong(3000, 'b');
  struct Case {
    const char* name;
    std::string profile;
    const char* section;
    const char* key;
    const char* defaultValue;
    std::string expected;
  };
  // Where a value is expected it differs from the default, so a failed lookup cannot pass for a
  // found key. A key with nothing after its equals sign gives an empty string, not the default. In
  // the "first section only" row, [S] matches "s" too, but the search ends with the first [s], so
  // k=2 is not found.
  const Case cases[] = {
      {"plain key", "[language]\nVobtok=Find\n", "language", "Vobtok", "Search", "Find"},
      {"CR LF ends a line", "[s]\r\nk=v\r\nj=w", "s", "k", "d", "v"},
      {"CR alone ends a line", "[s]\rk=v\rj=w", "s", "j", "d", "w"},
      {"blank lines skipped", "\n \t\v\n[s]\n\n  \r\nk=v", "s", "k", "d", "v"},
      {"blanks trimmed", " \t[ \vs\t ] \n \tk \v=\t v  w \v\n", "s", "k", "d", "v  w"},
      {"form feed is no blank", "[s]\nk=v\f", "s", "k", "d", "v\f"},
      {"comment line", "[s]\n \t;k=c\nk=v", "s", "k", "d", "v"},
      {"no inline comment", "[s]\nk=v ; w", "s", "k", "d", "v ; w"},
      {"hash is data", "[s]\n#k=c", "s", "#k", "d", "c"},
      {"header rest ignored", "[s] k=c\nj=v", "s", "k", "d", "d"},
      {"header without bracket", "[ s \nk=v", "s", "k", "d", "v"},
      {"names ignore case", "[LanGuage]\nVOBTOK=FinD", "language", "vobtok", "d", "FinD"},
      {"only ASCII folds", "[\xC4]\nk=v", "\xE4", "k", "d", "d"},
      {"key ends at first equals", "[s]\nk = a=b", "s", "k", "d", "a=b"},
      {"line without equals is no key", "[s]\nk\nk=v", "s", "k", "d", "v"},
      {"before any header", "k=v\n[s]\n", "", "k", "d", "d"},
      {"first section only", "[s]\nj=1\n[t]\n[S]\nk=2", "s", "k", "d", "d"},
      {"first key wins", "[s]\nk=1\nK=2", "s", "k", "d", "1"},
      {"double quotes removed", "[s]\nk=\" v \"", "s", "k", "d", " v "},
      {"single quotes removed", "[s]\nk = 'v' ", "s", "k", "d", "v"},
      {"one pair only", "[s]\nk=\"\"v\"\"", "s", "k", "d", "\"v\""},
      {"mixed quotes stay", "[s]\nk=\"v'", "s", "k", "d", "\"v'"},
      {"lone quote stays", "[s]\nk=\"", "s", "k", "d", "\""},
      {"empty value", "[s]\nk= \t", "s", "k", "d", ""},
      {"no file", "", "s", "k", "Found: ", "Found: "},
      {"no section", "[t]\nk=v", "s", "k", "d", "d"},
      {"no key", "[s]\nj=v", "s", "k", "d", "d"},
      {"2047 bytes fit", "[s]\nk=" + fits, "s", "k", "d", fits},
      {"3000 bytes cut", "[s]\nk=" + tooLong, "s", "k", "d", tooLong.substr(0, 2047)},
      {"quotes go before the cut", "[s]\nk=\"" + fits + "\"", "s", "k", "d", fits},
      {"bytes unchanged", "[s]\nk=\xC3\xA9\xFF\x01", "s", "k", "d", "\xC3\xA9\xFF\x01"},
      {"byte order mark spoils header", "\xEF\xBB\xBF[s]\nk=v", "s", "k", "d", "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadProfileString(c.profile, c.section, c.key, c.defaultValue), c.expected);
  }
}

// Every test gets its own folder, removed with all its contents afterwards, so files of one test
// never reach another.
class ReadProfileFileTest : public testing::Test {
 protected:
  void SetUp() override { directory_ = support::MakeTempFolder("profile"); }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::filesystem::path directory_;
};

TEST_F(ReadProfileFileTest, GivesTheBytesOrNothing) {
  // The s suffix keeps the zero byte and what follows it; a plain literal converted to a string
  // would end after "k=".
  const std::string bytes = "[s]\r\nk=\0v\xFF\r"s;
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // it is read. Binary mode keeps the line ends as written.
  std::ofstream(directory_ / "language.ini", std::ios::binary) << bytes;
  std::filesystem::create_directory(directory_ / "folder.ini");
#ifndef _WIN32
  // A plain blocking open of a FIFO for reading waits for a writer. None ever comes here, so a
  // reader that waited would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((directory_ / "fifo.ini").c_str(), 0600), 0);
#endif

  struct Case {
    const char* name;
    const char* file;
    std::string expected;
  };
  const Case cases[] = {
      {"file", "language.ini", bytes},
      {"missing", "missing.ini", ""},
      {"folder", "folder.ini", ""},
#ifndef _WIN32
      {"FIFO without a writer", "fifo.ini", ""},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadProfileFile((directory_ / c.file).string()), c.expected);
  }
}

// Only the first mebibyte counts, so that a huge or endless file cannot hold up the start; the
// line that limit cuts through is dropped rather than read cut short.
TEST_F(ReadProfileFileTest, ReadsNoMoreThanTheFirstMebibyte) {
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  const std::string header = "[language]\nVobtok=Find\n";
  struct Case {
    const char* name;
    std::string head;           // the file's first bytes
    unsigned long long length;  // its whole length; the rest is a hole of zero bytes
    std::string expected;
  };
  // The header takes 23 bytes, so 1048552 filler bytes and one line feed make exactly 1048576.
  const std::string upToTheLimit = header + std::string(kLimit - header.size() - 1, 'x') + "\n";
  // This line starts at byte 23 and runs past the limit, so the header alone is expected back.
  const std::string crossing = header + "Volb1=" + std::string(kLimit, 'y') + "\n";
  const Case cases[] = {
      {"exactly the limit", upToTheLimit, kLimit, upToTheLimit},
      {"one byte more: the line it ends is whole", upToTheLimit + "\n", kLimit + 1, upToTheLimit},
      {"a line across the limit is dropped", crossing, crossing.size(), header},
      {"a gibibyte of nothing after the texts", header, 1ull << 30, header},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = directory_ / "language.ini";
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << c.head;
    // Only the last row grows here, from 23 bytes to a gibibyte. Its zero bytes hold no line end,
    // so they count as one line that the limit cuts, and are dropped.
    std::filesystem::resize_file(path, c.length);
    const std::string bytes = ReadProfileFile(path.string());
    // Comparing inside EXPECT_TRUE makes a failure print the size rather than a mebibyte of text.
    EXPECT_TRUE(bytes == c.expected) << bytes.size() << " bytes";
    EXPECT_EQ(ReadProfileString(bytes, "language", "Vobtok", "Search"), "Find");
  }
}

}  // namespace
