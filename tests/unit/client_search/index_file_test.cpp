// The server index format: line ends, blanks, comments, sections, last occurrence wins, bare lines.
#include "client/index_file.h"

#include <gtest/gtest.h>

namespace client {
namespace {

using Lines = std::vector<std::string>;

// Every case writes the same index with different line ends, blanks and comments, so all of them
// must give the same [UPGRADE] lines and P1 build. ";" lines, even after blanks, are neither
// returned nor read as headers. "P0" before the first section is a bare line, not a section, so
// its Build is not found.
TEST(IndexFile, LineEndsBlanksCommentsAndLinesBeforeTheFirstSection) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"CR LF", "[UPGRADE]\r\nP1\r\nP2\r\n[P1]\r\nBuild=1.0\r\n"},
      {"LF", "[UPGRADE]\nP1\nP2\n[P1]\nBuild=1.0\n"},
      {"CR", "[UPGRADE]\rP1\rP2\r[P1]\rBuild=1.0"},
      {"LF CR and blank lines", "\n\r\n[UPGRADE]\n\r\n\rP1\n\r  \t \nP2\n\r[P1]\n\rBuild=1.0\n\r"},
      {"blanks around everything", "  [ UPGRADE ]  \r\n\t P1 \r\n P2\t\r\n [P1] \r\n  Build  =  1.0  \r\n"},
      {"comments and lines before a section",
       "P0\r\nBuild=9\r\n;[UPGRADE]\r\n[UPGRADE]\r\n;P9\r\n  ; P8\r\nP1\r\nP2\r\n[P1]\r\n;Build=2\r\nBuild=1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexFile index;
    index.SetText(c.text);
    EXPECT_EQ(index.SectionLines("UPGRADE"), (Lines{"P1", "P2"}));
    EXPECT_EQ(index.ReadString("P1", "Build", "?"), "1.0");
    EXPECT_EQ(index.ReadString("P0", "Build", "none"), "none");
  }
}

// Section and key names match without regard to case. A repeated section replaces the earlier one
// whole, so Build, set only in the first [P1], is gone while PocetPriloh reads 4 from the later
// one.
TEST(IndexFile, NamesIgnoreCaseAndTheLastOccurrenceWins) {
  IndexFile index;
  index.SetText(
      "[Upgrade]\r\nOld1\r\n"
      "[P1]\r\nBuild=1\r\nPocetPriloh=2\r\nBUILD=3\r\n"
      "[upgrade]\r\nNew1\r\nnew2=x\r\n"
      "[p1]\r\nPocetPriloh=4\r\n");
  // The whole later section is the one found, bare and name=value lines alike.
  EXPECT_EQ(index.SectionLines("UPGRADE"), (Lines{"New1", "new2=x"}));
  EXPECT_EQ(index.ReadInteger("P1", "pocetpriloh", 0), 4);
  EXPECT_EQ(index.ReadString("P1", "Build", "missing"), "missing");
  EXPECT_EQ(index.SectionLines("Nothing"), Lines{});
}

// Keys and values are trimmed and split at the first "=". "x9" is no number, so the default 7
// comes back, while " -3 " reads as -3. An empty value, an empty key and the empty section name
// "[]" are all valid lookups.
TEST(IndexFile, KeyValuesAndNumbers) {
  IndexFile index;
  index.SetText(
      "[P]\r\nBuild = 2.2.0.5 \r\nUrl=a=b\r\nPocetPriloh=x9\r\nPrazdny=\r\n=bez klice\r\n[Q]\r\nPocetPriloh= -3 \r\n"
      "[]\r\nk=v\r\n[neuzavrena\r\n");
  EXPECT_EQ(index.ReadString("P", "Build", ""), "2.2.0.5");
  EXPECT_EQ(index.ReadString("P", "Url", ""), "a=b");  // split at the first "="
  EXPECT_EQ(index.ReadInteger("P", "PocetPriloh", 7), 7);
  EXPECT_EQ(index.ReadString("P", "Prazdny", "?"), "");
  EXPECT_EQ(index.ReadString("P", "", "?"), "bez klice");
  EXPECT_EQ(index.ReadInteger("Q", "PocetPriloh", 0), -3);
  EXPECT_EQ(index.ReadString("", "k", ""), "v");
  // "[neuzavrena" does not end with "]": an ordinary line of section "".
  EXPECT_EQ(index.SectionLines(""), (Lines{"k=v", "[neuzavrena"}));
}

// SetText drops everything read before: after new text the old section is gone, and after empty
// text every read falls back to its default.
TEST(IndexFile, AnsiTextBecomesUtf8AndSetTextReplacesEverything) {
  IndexFile index;
  index.SetText("[UPGRADE]\r\nBal\xEDk1\r\n[Bal\xEDk1]\r\nPozn\xE1mka=\x8Elu\x9Dou\xE8k\xFD\r\n");  // code page 1250
  EXPECT_EQ(index.SectionLines("UPGRADE"), (Lines{"Balík1"}));
  EXPECT_EQ(index.ReadString("Balík1", "Poznámka", ""), "Žluťoučký");
  index.SetText("[Jiny]\r\na=1\r\n");
  EXPECT_EQ(index.SectionLines("UPGRADE"), Lines{});
  index.SetText("");
  EXPECT_EQ(index.ReadString("Jiny", "a", "gone"), "gone");
}

}  // namespace
}  // namespace client
