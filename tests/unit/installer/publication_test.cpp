// The packaging tool's publication: files go in place only all together, the index last.
#include <gtest/gtest.h>

#include "installer_fixture.h"
#include "platform/files.h"
#include "tools/pkgtool/publication.h"

namespace installer_test {
namespace {

using pkgtool::Publication;

class PublicationTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    // Cases that need their own folder replace this value.
    folder_ = Root();
  }
  void Write(Publication& publication, const std::string& name, Publication::Group group, const std::string& content) {
    // Add returns the path to write the content to. The listings show that this is the name with
    // ".pkgtool-tmp" added.
    ASSERT_TRUE(platform::WriteWholeFile(publication.Add(folder_ + name, group), content)) << name;
  }
  // Every file in the folder with its content, temporary ones included.
  std::string Listing() {
    // Names and suffixes are checked in a fixed order, so that whole listings can be compared as
    // strings.
    std::string names;
    for (const char* name : {"P.exe", "P.001", "P.002", "index.ini", "index.sig"})
      for (const char* suffix : {"", ".pkgtool-tmp", ".pkgtool-old"})
        if (platform::FileExists(folder_ + name + suffix))
          names += std::string(name) + suffix + "=" + ReadFile(folder_ + name + suffix) + " ";
    return names;
  }
  std::string folder_;
};

TEST_F(PublicationTest, CommitPutsEveryFileInPlaceAndReplacesOldOnes) {
  MakeFile(folder_ + "P.exe", "old exe");
  MakeFile(folder_ + "index.ini", "old index");
  Publication publication;
  Write(publication, "index.ini", Publication::Group::Index, "new index");
  Write(publication, "P.exe", Publication::Group::Package, "new exe");
  Write(publication, "P.001", Publication::Group::Package, "part 1");
  EXPECT_EQ(Listing(), "P.exe=old exe P.exe.pkgtool-tmp=new exe P.001.pkgtool-tmp=part 1 index.ini=old index "
                       "index.ini.pkgtool-tmp=new index ")
      << "nothing moves before Commit";
  std::string error;
  ASSERT_TRUE(publication.Commit(error)) << error;
  // Once Commit has run, no temporary or ".pkgtool-old" file remains.
  EXPECT_EQ(Listing(), "P.exe=new exe P.001=part 1 index.ini=new index ");
}

TEST_F(PublicationTest, UncommittedPublicationLeavesNoTemporaryFile) {
  MakeFile(folder_ + "P.exe", "old exe");
  {
    Publication publication;
    Write(publication, "P.exe", Publication::Group::Package, "new exe");
    Write(publication, "index.ini", Publication::Group::Index, "new index");
  }
  // The publication's destructor, without a Commit, leaves only the file that was there before.
  EXPECT_EQ(Listing(), "P.exe=old exe ");
}

// A folder in the way makes a move fail: every file moved before it goes back and the files they
// replaced return. Package files go first, so with a part and the index both blocked the part fails.
TEST_F(PublicationTest, FailedMoveRestoresEverything) {
  struct Case {
    std::vector<std::string> blocked;
    std::string failing;
  };
  const Case cases[] = {{{"P.002"}, "P.002"},
                        {{"index.ini"}, "index.ini"},
                        {{"index.sig"}, "index.sig"},
                        {{"index.ini", "P.002"}, "P.002"}};
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // Each case gets a fresh folder, so folders blocking an earlier case cannot affect a later
    // one.
    folder_ = Root() + "case" + std::to_string(++number) + "\\";
    MakeFile(folder_ + "P.exe", "old exe");
    MakeFile(folder_ + "P.001", "old part");
    // A folder standing at a target's name makes the move onto it fail.
    for (const std::string& name : c.blocked) ASSERT_TRUE(platform::CreateFolder(folder_ + name));
    // Where index.ini is blocked by a folder, no old index can be written there.
    if (!platform::DirectoryExists(folder_ + "index.ini")) MakeFile(folder_ + "index.ini", "old index");
    const std::string before = Listing();
    {
      Publication publication;
      // The index is added first, yet package files are moved first. In the last case, this is why
      // P.002 fails before index.ini.
      Write(publication, "index.ini", Publication::Group::Index, "new index");
      Write(publication, "index.sig", Publication::Group::Index, "new signature");
      Write(publication, "P.exe", Publication::Group::Package, "new exe");
      Write(publication, "P.001", Publication::Group::Package, "part 1");
      Write(publication, "P.002", Publication::Group::Package, "part 2");
      std::string error;
      EXPECT_FALSE(publication.Commit(error));
      // The error names the full path of the move that failed.
      EXPECT_NE(error.find(folder_ + c.failing), std::string::npos) << error;
    }
    // The listing is compared after the publication has been destroyed, so any cleanup done on
    // destruction is included.
    EXPECT_EQ(Listing(), before);
  }
}

}  // namespace
}  // namespace installer_test
