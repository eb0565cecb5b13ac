// Split mode (through the form's show event) and joining parts.
#include <gtest/gtest.h>

#include "installer/split_join.h"
#include "installer_fixture.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/headless_query.h"

namespace installer_test {
namespace {

using platform::headless::QueryRecord;

// Fills the buffer with deterministic bytes. The i/251 term shifts the sequence every 251 bytes:
// i=1 gives 7, and i=251 gives (1757+1)&0xFF = 222. So parts joined out of order or shifted would
// compare unequal.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return data;
}

class SplitTest : public InstallerTest {
 protected:
  // A folder of its own for each run.
  std::string Folder() { return Root() + "Split" + std::to_string(run_) + "\\"; }
  // A new run number gives a fresh folder, and the recorded dialogs and queries are cleared, so
  // each case checks only its own.
  void NextRun() {
    ++run_;
    platform::headless::Reset();
    platform::headless::ResetQueries();
  }
  int run_ = 0;
  // Runs split mode with the answer (nullptr: cancel); returns the sizes of Zip.001, Zip.002, ... made.
  std::vector<size_t> RunSplit(const std::string& zip, const char* answer) {
    MakeFile(Folder() + "Zip.zip", zip);
    program_.file = Folder() + "UpgradeSetup.exe";
    // Returning false means the query was cancelled; otherwise answer becomes the typed value.
    platform::headless::SetQueryResponder([answer](const QueryRecord&, std::string& value) {
      if (!answer) return false;
      value = answer;
      return true;
    });
    // /ROZDELIT sets SplitMode; the split then runs from Show.
    auto form = CreateForm("UpgradeSetup.exe /ROZDELIT");
    EXPECT_TRUE(form->SplitMode);
    form->Show();
    EXPECT_TRUE(form->Closed()) << "split mode always closes the window";
    std::vector<size_t> sizes;
    // For i=10 the name built is "Zip.0010". The loop stops at the first part that is missing.
    for (int i = 1; i <= 10; ++i) {
      std::string part;
      if (!platform::ReadWholeFile(Folder() + "Zip.00" + std::to_string(i), part)) break;
      sizes.push_back(part.size());
    }
    return sizes;
  }
};

TEST_F(SplitTest, CutsIntoPartsOfTheGivenSize) {
  const struct {
    size_t zipSize;
    const char* answer;
    std::vector<size_t> parts;
    const char* message;
  } cases[] = {
      {3000000, "1436000", {1436000, 1436000, 128000}, "message|Informace|Rozdělení bylo ukončeno."},
      {2000, " 1000 ", {1000, 1000}, "message|Informace|Rozdělení bylo ukončeno."},  // no empty third part
      {0, "1436000", {0}, "message|Informace|Rozdělení bylo ukončeno."},             // one empty part
      {1000, "100", {100, 100, 100, 100, 100, 100, 100, 100, 100}, "message|Chyba|Více než 9 částí !"},
      {900, "100", {100, 100, 100, 100, 100, 100, 100, 100, 100}, "message|Informace|Rozdělení bylo ukončeno."},
      {1000, "0", {}, "message|Chyba|Chybná velikost v parametru \"rozdelit\" !"},
      {1000, "x", {}, "message|Chyba|Chybná velikost v parametru \"rozdelit\" !"},
      {1000, "2 000", {}, "message|Chyba|Chybná velikost v parametru \"rozdelit\" !"},
  };
  // 3000000 cut at 1436000 leaves 3000000-2872000 = 128000 for the third part. " 1000 " is
  // trimmed. A 0-byte zip still gives one empty part. 1000 bytes at 100 would need ten parts, so
  // nine are written and an error follows, while 900 fits exactly in nine. "0", "x" and "2 000"
  // are refused before any part is written.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.zipSize) + " / \"" + c.answer + "\"");
    NextRun();
    EXPECT_EQ(RunSplit(Pattern(c.zipSize), c.answer), c.parts);
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{c.message});
    ASSERT_EQ(platform::headless::Queries().size(), 1u);
    const QueryRecord& query = platform::headless::Queries()[0];
    // The title, prompt and default value are the same whatever answer is given.
    EXPECT_EQ(query.title, "Zip.Zip rozdělit na ...");
    EXPECT_EQ(query.prompt, "Velikost části v B");
    EXPECT_EQ(query.value, "1436000");
  }
}

TEST_F(SplitTest, CancelEndsWithoutAWord) {
  // A cancel writes no parts and shows no message.
  EXPECT_TRUE(RunSplit(Pattern(10), nullptr).empty());
  EXPECT_TRUE(DialogTexts().empty());
}

TEST_F(SplitTest, MissingZipGetsTheFileReport) {
  program_.file = Folder() + "UpgradeSetup.exe";
  platform::ForceFolders(Folder());
  platform::headless::SetQueryResponder([](const QueryRecord&, std::string&) { return true; });
  // The lower-case switch is accepted too. The missing Zip.zip gives one error naming the file,
  // and the window still closes.
  auto form = CreateForm("UpgradeSetup.exe /rozdelit");
  form->Show();
  EXPECT_TRUE(form->Closed());
  ASSERT_EQ(platform::headless::Dialogs().size(), 1u);
  EXPECT_EQ(platform::headless::Dialogs()[0].title, "Chyba");
  EXPECT_NE(platform::headless::Dialogs()[0].text.find("Zip.zip"), std::string::npos);
}

TEST_F(SplitTest, JoinGivesBackTheSplitFile) {
  const std::string zip = Pattern(250000);
  ASSERT_EQ(RunSplit(zip, "100000"), (std::vector<size_t>{100000, 100000, 50000}));
  std::string error;
  // Parts base.001 to base.003 are concatenated in order into the output file.
  ASSERT_TRUE(installer::JoinParts(Root() + "joined.dat", Folder() + "Zip", 3, error)) << error;
  EXPECT_EQ(ReadFile(Root() + "joined.dat"), zip);
}

TEST_F(InstallerTest, JoinAcceptsTheNameVariants) {
  const std::string base = Root() + "Pkg\\Pkg";
  MakeFile(base + ".zip", "one.");           // part 1 only as <base>.zip
  MakeFile(base + ".002.zip", "two.");       // part 2 as <name>.zip
  MakeFile(base + ".003..zip", "three.");    // part 3 as <name>..zip
  MakeFile(base + ".004", "four.");
  MakeFile(base + ".004.zip", "not this");   // the plain name is preferred
  std::string error;
  ASSERT_TRUE(installer::JoinParts(Root() + "out.dat", base, 4, error)) << error;
  EXPECT_EQ(ReadFile(Root() + "out.dat"), "one.two.three.four.");
  // FindPartFile returns the first existing name variant, or "" when there is none.
  EXPECT_EQ(installer::FindPartFile(base, 2), base + ".002.zip");
  EXPECT_EQ(installer::FindPartFile(base, 5), "");
  EXPECT_EQ(installer::PartName(base, 10), base + ".0010");  // what the install's check asks for
}

TEST_F(InstallerTest, JoinFailuresSayWhy) {
  const std::string base = Root() + "Pkg\\Pkg";
  MakeFile(base + ".001", "a");
  MakeFile(base + ".003", "c");
  std::string error;
  // Part 2 is missing. The join fails with its number, and part 1, already copied, stays in the
  // output.
  EXPECT_FALSE(installer::JoinParts(Root() + "out.dat", base, 3, error));
  EXPECT_EQ(error, "Nebyla nalezena část číslo 2 !");
  EXPECT_EQ(ReadFile(Root() + "out.dat"), "a") << "a partly joined file stays";
  // A count of zero or less is rejected.
  EXPECT_FALSE(installer::JoinParts(Root() + "out.dat", base, 0, error));
  EXPECT_EQ(error, "Počet částí je <= 0");
  // An output path that cannot be created is named in the error.
  EXPECT_FALSE(installer::JoinParts(Root() + "NoFolder\\out.dat", base, 1, error));
  EXPECT_NE(error.find("NoFolder"), std::string::npos) << error;
}

TEST_F(InstallerTest, JoinStopsAtNineParts) {
  const std::string base = Root() + "P";
  // Ten parts exist and 12 are asked for, but the join stops after part 9 without an error.
  for (int i = 1; i <= 10; ++i) MakeFile(installer::PartName(base, i), std::to_string(i % 10));
  std::string error;
  ASSERT_TRUE(installer::JoinParts(Root() + "out.dat", base, 12, error)) << error;
  EXPECT_EQ(ReadFile(Root() + "out.dat"), "123456789");
}

}  // namespace
}  // namespace installer_test
