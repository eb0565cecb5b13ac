// With a Publisher setting a downloaded package program counts only when it carries that publisher's
// intact signature chaining to a trusted root; otherwise it is refused as a file that does not match its
// index is. Under Wine: programs signed with osslsigncode by the tests' own authority, put among the
// prefix's trusted roots (signed_programs.sh), checked by WinVerifyTrust. Natively nothing can verify the
// signature, so a Publisher setting refuses every program.
#include <gtest/gtest.h>

#include <map>

#include "client/main_form.h"
#include "served_package.h"
#include "tests/support/trusted_roots.h"

namespace client {
namespace {

using Names = std::vector<std::string>;

constexpr char kProgram[] = "UpgKelmmzdy05.exe";
constexpr char kPublisher[] = "Zorvo Test Publisher";
const std::string kRefused = "Chyba: Soubor \"UpgKelmmzdy05.exe\" neodpovídá seznamu aktualizací na serveru  !\r"
                             "Soubor nebyl uložen.\r";
constexpr char kDone[] = "Informace: Stažení souborů bylo dokončeno.";

class PublisherTest : public ServedPackageTest {
 protected:
  PublisherTest() : ServedPackageTest("Publisher") {}

  // Serves the program with an index that vouches for its bytes, searches as module Mzdy and downloads
  // it; returns the package folder's files besides the status file.
  std::map<std::string, std::string> Download(const std::string& exe, const std::string& publisher) {
    WriteSettings("Publisher=" + publisher + "\r\n");
    Serve("upgkelmmzdy.ini", PackageIndex(exe));
    Serve(kProgram, exe);
    EXPECT_EQ(SearchAndDownload().chlibxSeznamUpgr.Count(), 1);
    return Kept();
  }
};

#ifdef _WIN32
std::string Signed(const std::string& name) { return test::ReadNativeFile(ZORVO_SIGNED_DIR "/" + name); }

TEST_F(PublisherTest, OnlyAProgramSignedByThePublisherIsKept) {
  std::string whyNot;
  ASSERT_TRUE(test::TrustTestAuthority(ZORVO_SIGNED_DIR "/ca.der", whyNot)) << whyNot;
  struct Case {
    const char* file;
    std::string reason;  // empty: kept
  } cases[] = {
      {"signed.exe", ""},
      {"unsigned.exe",
       "Program není digitálně podepsán, nastavení Publisher požaduje podpis vydavatele \"Zorvo Test Publisher\"."},
      {"other.exe",
       "Program podepsal jiný vydavatel: \"Other Test Publisher\", nastavení Publisher požaduje \"Zorvo Test Publisher\"."},
      {"changed.exe", "Digitální podpis programu je porušen, program byl po podpisu změněn: "},
      {"untrusted.exe", "Digitální podpis programu nevede k důvěryhodné certifikační autoritě: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    const std::string exe = Signed(c.file);
    ASSERT_FALSE(exe.empty());
    const std::map<std::string, std::string> kept = Download(exe, kPublisher);
    const Names texts = Texts();
    ASSERT_EQ(texts.size(), c.reason.empty() ? 1u : 2u) << (texts.empty() ? "" : texts.front());
    if (!c.reason.empty()) {
      EXPECT_EQ(texts[0].substr(0, kRefused.size() + c.reason.size()), kRefused + c.reason);
    }
    EXPECT_EQ(texts.back(), kDone);
    std::map<std::string, std::string> expected;
    if (c.reason.empty()) expected[kProgram] = exe;
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(DownloadFlag(), c.reason.empty() ? "1" : "0");
  }
}

TEST_F(PublisherTest, ThumbprintNamesThePublisherToo) {
  std::string whyNot;
  ASSERT_TRUE(test::TrustTestAuthority(ZORVO_SIGNED_DIR "/ca.der", whyNot)) << whyNot;
  const std::string exe = Signed("signed.exe");
  const std::string thumbprint = test::ReadNativeFile(ZORVO_SIGNED_DIR "/publisher.sha1");
  EXPECT_EQ(Download(exe, thumbprint.substr(0, thumbprint.find('\n'))),
            (std::map<std::string, std::string>{{kProgram, exe}}));
  EXPECT_EQ(Texts(), Names{kDone});
}
#else
TEST_F(PublisherTest, NativelyAPublisherSettingRefusesEveryProgram) {
  const std::string exe = "MZ a program " + std::string(2000, 'p');
  EXPECT_TRUE(Download(exe, kPublisher).empty());
  EXPECT_EQ(Texts(), (Names{kRefused + "Digitální podpis programu nelze v tomto systému ověřit.", kDone}));
  EXPECT_EQ(DownloadFlag(), "0");
}
#endif

TEST_F(PublisherTest, WithoutAPublisherAnUnsignedProgramIsKept) {
  const std::string exe = "MZ a program " + std::string(2000, 'p');
  EXPECT_EQ(Download(exe, ""), (std::map<std::string, std::string>{{kProgram, exe}}));
  EXPECT_EQ(Texts(), Names{kDone});
  EXPECT_EQ(DownloadFlag(), "1");
}

}  // namespace
}  // namespace client
