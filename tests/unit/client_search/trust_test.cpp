// What the client keeps of what the server sends: package files only whole and matching the sizes and
// SHA-256 of the index, and with a public key set, only indexes whose signature verifies. The headless
// window against real nginx; keys are made at test time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include "client/main_form.h"
#include "served_package.h"
#include "tests/support/unreadable_file.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "upgrade_layout/index_checks.h"

namespace fs = std::filesystem;
namespace crypto = platform::crypto;

namespace client {
namespace {

namespace hl = platform::headless;
using Names = std::vector<std::string>;

// The closing information every download here ends with, whether or not files were refused.
constexpr char kDone[] = "Informace: Stažení souborů bylo dokončeno.";

class TrustTest : public ServedPackageTest {
 protected:
  // The tag starts each test's served folder name, keeping these tests apart from other suites on
  // the same server.
  TrustTest() : ServedPackageTest("Trust") {}

  // An empty key writes a bare "PublicKey=", which the mixed-index test uses for its run without a
  // key.
  void Settings(const std::string& publicKey) { WriteSettings("PublicKey=" + publicKey + "\r\n"); }
  // The index as the packaging tool signs it: its name, number and expiry, the signature as last line.
  static std::string SignedIndex(const std::string& name, const std::string& content, const crypto::KeyPair& keys,
                                 int64_t number = 1, int64_t expires = platform::UnixTime() + 86400) {
    // The expiry defaults to a day after now, so served indexes stay valid through the test. The
    // name is part of the signed fields, so serving the result under another file name gives a
    // name mismatch.
    const std::string bytes = content + "\r\n[Publication]\r\nName=" + name + "\r\nNumber=" + std::to_string(number) +
                              "\r\nExpires=" + pkgstatus::FormatUtcTime(expires) + "\r\n";
    std::string signature, error;
    EXPECT_TRUE(crypto::Sign(keys.privateKey, bytes, signature, error)) << error;
    return pkgstatus::JoinSignedIndex(bytes, signature);
  }
  void ServeSigned(const std::string& file, const std::string& content, const crypto::KeyPair& keys,
                   int64_t number = 1) {
    // Signs under the file's own name, so the Name field matches the index the client asks for.
    Serve(file, SignedIndex(file, content, keys, number));
  }
  static crypto::KeyPair NewKeys() {
    crypto::KeyPair keys;
    std::string error;
    EXPECT_TRUE(crypto::GenerateKeyPair(keys, error)) << error;
    return keys;
  }
};

// The exe is 3026 bytes and the part is 5023 bytes, one under and one over the 4000-byte file
// limit of the write test.
const std::string kExe = "MZ program of the package " + std::string(3000, 'x');
const std::string kPart = "PK part of the archive " + std::string(5000, 'y');

const std::string kHashMismatch = "Kontrolní součet SHA-256 nesouhlasí se seznamem aktualizací.";
// Ends in a CR so that each case can append its own reason after it.
const std::string kNotKept = " neodpovídá seznamu aktualizací na serveru  !\rSoubor nebyl uložen.\r";

// Flips bit 0x20 of the middle byte while keeping the size. For kExe this is byte 1513, an 'x'
// that becomes 'X', so only the hash can tell the difference.
std::string Tampered(std::string bytes) {
  bytes[bytes.size() / 2] ^= 0x20;
  return bytes;
}

struct FileCase {
  const char* name;
  std::string servedExe, servedPart, index;
  std::string refused, reason;  // the file refused (none: all kept) and why
};

class FileChecks : public TrustTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileChecks, AFileThatDoesNotMatchItsIndexIsNotKept) {
  const FileCase& c = GetParam();
  Serve("upgkelmmzdy.ini", c.index);
  Serve("UpgKelmmzdy05.exe", c.servedExe);
  Serve("UpgKelmmzdy05.001", c.servedPart);
  SearchAndDownload();

  Names expected;
  // Each refused file gets its own error dialog before the closing information.
  if (!c.refused.empty()) expected.push_back("Chyba: Soubor \"" + c.refused + "\"" + kNotKept + c.reason);
  expected.push_back(kDone);
  EXPECT_EQ(Texts(), expected);
  std::map<std::string, std::string> kept{{"UpgKelmmzdy05.exe", c.servedExe}, {"UpgKelmmzdy05.001", c.servedPart}};
  // For the good case refused is empty, and erasing "" removes nothing, so both files are
  // expected.
  kept.erase(c.refused);
  EXPECT_EQ(Kept(), kept);
  // The flag is "1" only when every file was kept, and "0" when any one was refused.
  EXPECT_EQ(DownloadFlag(), c.refused.empty() ? "1" : "0");
}

// WrongSizeInIndex builds the index from kExe plus "!", so it declares 3027 bytes where 3026
// arrive. The reason names the sizes even though the hash differs too. TruncatedPart serves 4000
// of the 5023 bytes.
INSTANTIATE_TEST_SUITE_P(
    Client, FileChecks,
    ::testing::Values(
        FileCase{"Good", kExe, kPart, PackageIndex(kExe, {kPart}), "", ""},
        FileCase{"TamperedExe", Tampered(kExe), kPart, PackageIndex(kExe, {kPart}), "UpgKelmmzdy05.exe",
                 kHashMismatch},
        FileCase{"TamperedPart", kExe, Tampered(kPart), PackageIndex(kExe, {kPart}), "UpgKelmmzdy05.001",
                 kHashMismatch},
        FileCase{"TruncatedPart", kExe, kPart.substr(0, 4000), PackageIndex(kExe, {kPart}), "UpgKelmmzdy05.001",
                 "Staženo bajtů: 4000, seznam aktualizací uvádí " + std::to_string(kPart.size()) + "."},
        FileCase{"WrongSizeInIndex", kExe, kPart, PackageIndex(kExe + "!", {kPart}), "UpgKelmmzdy05.exe",
                 "Staženo bajtů: " + std::to_string(kExe.size()) + ", seznam aktualizací uvádí " +
                     std::to_string(kExe.size() + 1) + "."}),
    [](const auto& info) { return std::string(info.param.name); });

// An index without the keys works as before: whatever arrives is kept.
TEST_F(TrustTest, IndexWithoutHashesKeepsWhatArrives) {
  // The index lists one part, but without any Size or SHA256 lines, and no key is set.
  Serve("upgkelmmzdy.ini", "[UPGRADE]\r\nUpgKelmmzdy05\r\n[UpgKelmmzdy05]\r\nBuild=1.0.0.5\r\nPocetPriloh=1\r\n");
  Serve("UpgKelmmzdy05.exe", kExe);
  Serve("UpgKelmmzdy05.001", "anything");
  SearchAndDownload();
  EXPECT_EQ(Texts(), Names{kDone});
  // "anything" is kept although it is not the real part, since there is nothing to compare it
  // with.
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{"UpgKelmmzdy05.exe", kExe}, {"UpgKelmmzdy05.001", "anything"}}));
  EXPECT_EQ(DownloadFlag(), "1");
}

TEST_F(TrustTest, SignedIndexIsListedAndItsFilesChecked) {
  const crypto::KeyPair keys = NewKeys();
  Settings(crypto::Base64Encode(keys.publicKey));
  ServeSigned("upgkelmupdt.ini", "[UPGRADE]\r\n", keys);
  // Both indexes are signed with the configured key, so the package is listed. The signature does
  // not replace the file checks: the exe is kept, the tampered part is refused and the flag ends
  // at "0".
  ServeSigned("upgkelmmzdy.ini", PackageIndex(kExe, {kPart}), keys);
  Serve("UpgKelmmzdy05.exe", kExe);
  Serve("UpgKelmmzdy05.001", Tampered(kPart));
  TMainForm& form = SearchAndDownload();
  EXPECT_EQ(form.chlibxSeznamUpgr.Items(), Names{kPackage});
  EXPECT_EQ(Texts(), (Names{"Chyba: Soubor \"UpgKelmmzdy05.001\"" + kNotKept + kHashMismatch, kDone}));
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{"UpgKelmmzdy05.exe", kExe}}));
  EXPECT_EQ(DownloadFlag(), "0");
}

TEST_F(TrustTest, UnderASignedIndexAFileWithoutHashIsNotFetched) {
  const crypto::KeyPair keys = NewKeys();
  Settings(crypto::Base64Encode(keys.publicKey));
  ServeSigned("upgkelmupdt.ini", "[UPGRADE]\r\n", keys);
  // This index lists no parts and no Size or SHA256 for the exe, so under a key the exe is never
  // downloaded.
  ServeSigned("upgkelmmzdy.ini",
              "[UPGRADE]\r\nUpgKelmmzdy05\r\n[UpgKelmmzdy05]\r\nBuild=1.0.0.5\r\nPocetPriloh=0\r\n", keys);
  Serve("UpgKelmmzdy05.exe", kExe);
  SearchAndDownload();
  EXPECT_EQ(Texts(), (Names{"Chyba: Seznam aktualizací neuvádí kontrolní součet souboru \"UpgKelmmzdy05.exe\"  !\r"
                            "Soubor nebyl stažen.",
                            kDone}));
  // Kept gives an empty map whether or not the package folder was made.
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{}));
  EXPECT_EQ(DownloadFlag(), "0");
}

// Each broken signature refuses the module's index: nothing of it is listed, so the search ends with
// the information that there are no updates.
TEST_F(TrustTest, AnIndexWhoseSignatureDoesNotVerifyIsRefused) {
  const crypto::KeyPair keys = NewKeys(), other = NewKeys();
  const std::string index = PackageIndex(kExe, {kPart});
  const std::string invalid = "Chyba: Podpis seznamu aktualizací \"upgkelmmzdy.ini\" není platný  !\rSeznam byl odmítnut.";
  struct Case {
    const char* name;
    std::function<void()> serve;
    std::string publicKey, dialog;
  } cases[] = {
      {"missing signature", [&] { Serve("upgkelmmzdy.ini", index); }, crypto::Base64Encode(keys.publicKey),
       "Chyba: Seznam aktualizací \"upgkelmmzdy.ini\" nelze ověřit, není podepsán  !\rSeznam byl odmítnut."},
      {"a line changed after signing",
       [&] {
         std::string served = SignedIndex("upgkelmmzdy.ini", index, keys);
         served.replace(served.find("Build=1.0.0.5"), 13, "Build=1.0.0.6");
         Serve("upgkelmmzdy.ini", served);
       },
       crypto::Base64Encode(keys.publicKey), invalid},
      {"signed by another key", [&] { ServeSigned("upgkelmmzdy.ini", index, other); },
       crypto::Base64Encode(keys.publicKey), invalid},
      {"signature line not base64", [&] { Serve("upgkelmmzdy.ini", index + ";Signature=not a signature\r\n"); },
       crypto::Base64Encode(keys.publicKey), invalid},
      {"signature file beside only (the earlier format)",
       [&] {
         // The bare index is signed, but the signature is served only as a separate file. The
         // client reports the index as unsigned, so that file is not used.
         std::string signature, error;
         ASSERT_TRUE(crypto::Sign(keys.privateKey, index, signature, error)) << error;
         Serve("upgkelmmzdy.ini", index);
         Serve("upgkelmmzdy.ini.sig", crypto::Base64Encode(signature) + "\r\n");
       },
       crypto::Base64Encode(keys.publicKey),
       "Chyba: Seznam aktualizací \"upgkelmmzdy.ini\" nelze ověřit, není podepsán  !\rSeznam byl odmítnut."},
      {"public key setting not a key", [&] { ServeSigned("upgkelmmzdy.ini", index, keys); },
       crypto::Base64Encode(keys.publicKey.substr(1)),
       "Chyba: Veřejný klíč pro ověření aktualizací (nastavení PublicKey) není platný  !\rSeznam aktualizací "
       "\"upgkelmmzdy.ini\" byl odmítnut."},
  };
  // Each case starts with no window and no dialogs. The separate signature file of the
  // earlier-format case is deleted so that it cannot linger into the cases after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (form_) form_->Destroy();
    form_.reset();
    hl::Reset();
    fs::remove_all(test::LinuxPath(served_ + "upgkelmmzdy.ini.sig"));
    Settings(c.publicKey);
    // The client's own index is served validly each time, so only the module's index is refused.
    ServeSigned("upgkelmupdt.ini", "[UPGRADE]\r\n", keys);
    c.serve();
    TMainForm& form = SearchAndDownload();
    const Names texts = Texts();
    ASSERT_GE(texts.size(), 2u) << ::testing::PrintToString(texts);
    // rfind with position 0 tests for a prefix. The refusal is the last but one dialog, and the
    // "no updates" information is the last.
    EXPECT_EQ(texts[texts.size() - 2].rfind(c.dialog, 0), 0u) << texts[texts.size() - 2];
    EXPECT_EQ(texts.back(), "Informace: Nejsou dostupné žádné aktualizace programu.");
    EXPECT_EQ(form.chlibxSeznamUpgr.Count(), 0);
    EXPECT_FALSE(fs::exists(PackageFolder()));
  }
}

// The attacks on a signed index that its signature alone does not stop: another validly signed index
// served in its place, an older one replayed, one past its expiry, a package of another index mixed in.
// Each refusal names the index and the reason; nothing of the refused index is listed.
const std::string kModuleIndex = PackageIndex(kExe, {kPart});
const std::string kRefused = "Chyba: Seznam aktualizací \"";

TEST_F(TrustTest, TheModulesIndexServedAsTheClientsIsRefused) {
  const crypto::KeyPair keys = NewKeys();
  Settings(crypto::Base64Encode(keys.publicKey));
  // Compared with the client's own version, the module's packages would all be listed.
  Serve("upgkelmupdt.ini", SignedIndex("upgkelmmzdy.ini", kModuleIndex, keys));
  ServeSigned("upgkelmmzdy.ini", kModuleIndex, keys);
  StartForm("ZorvoWebUpdate.exe /AGE=Mzdy /BLD=00001.00000.00000.00005");
  ASSERT_TRUE(hl::Press(form_->btnVyhledat));
  // There is only one dialog because the module's own index is still accepted and lists the
  // package, so no "no updates" information follows.
  EXPECT_EQ(Texts(), Names{kRefused + "upgkelmupdt.ini\" byl odmítnut  !\r"
                                      "Je podepsán jako seznam \"upgkelmmzdy.ini\", ne jako požadovaný."});
  EXPECT_EQ(form_->chlibxSeznamUpgr.Items(), Names{kPackage});
}

TEST_F(TrustTest, AnotherCustomersIndividualIndexIsRefused) {
  const crypto::KeyPair keys = NewKeys();
  Settings(crypto::Base64Encode(keys.publicKey));
  ServeSigned("upgkelmupdtabc.ini", "[UPGRADE]\r\n", keys);
  // The module's index is served first signed as another customer's individual index, then signed
  // as the general one, and both are refused.
  for (const char* servedAs : {"upgkelmmzdyxyz.ini", "upgkelmmzdy.ini"}) {
    SCOPED_TRACE(servedAs);
    hl::Reset();
    Serve("upgkelmmzdyabc.ini", SignedIndex(servedAs, kModuleIndex, keys));
    StartForm("ZorvoWebUpdate.exe /AGE=Mzdy /BLD=00001.00000.00000.00000");
    // The key " ABC " makes the client ask for "upgkelmmzdyabc.ini" and "upgkelmupdtabc.ini",
    // trimmed and in lowercase, as the served and refused names show.
    form_->EditKeyWebUpdate.SetText(" ABC ");
    ASSERT_TRUE(hl::Press(form_->btnVyhledat));
    EXPECT_EQ(Texts(), (Names{kRefused + "upgkelmmzdyabc.ini\" byl odmítnut  !\rJe podepsán jako seznam \"" +
                                  servedAs + "\", ne jako požadovaný.",
                              "Informace: Nejsou dostupné žádné aktualizace programu."}));
    // Each iteration makes its own window, and the dialogs are cleared at the top of the loop, so
    // every pass checks only its own texts.
    form_->Destroy();
    form_.reset();
  }
}

TEST_F(TrustTest, AnOlderIndexAfterANewerOneIsRefusedAndUnattendedEndsWith5) {
  const crypto::KeyPair keys = NewKeys();
  Settings(crypto::Base64Encode(keys.publicKey));
  ServeSigned("upgkelmupdt.ini", "[UPGRADE]\r\n", keys);
  // This is where the client records the publication it accepted, checked after each run.
  const std::string kept = pkgstatus::AcceptedPublicationPath(upgradeDir_, "upgkelmmzdy.ini");
  // The first run accepts number 1797000005. The second serves 1797000004, one lower, from the
  // same key.
  ServeSigned("upgkelmmzdy.ini", kModuleIndex, keys, 1797000005);
  StartForm("ZorvoWebUpdate.exe /AGE=Mzdy /BLD=00001.00000.00000.00000");
  ASSERT_TRUE(hl::Press(form_->btnVyhledat));
  EXPECT_EQ(form_->chlibxSeznamUpgr.Items(), Names{kPackage});
  EXPECT_EQ(platform::IniFile(kept).ReadString("Publication", "Number", ""), "1797000005");
  form_->Destroy();
  form_.reset();
  // Clears the first run's window and dialogs. The recorded publication stays in the suite folder
  // and carries its number into the unattended run.
  hl::Reset();

  // The attacker keeps serving the older index (one that hides a newer package).
  ServeSigned("upgkelmmzdy.ini", kModuleIndex, keys, 1797000004);
  // The unattended run reports the refusal as ServerUnreachable, which the log shows as exit code
  // 5.
  EXPECT_EQ(RunUnattended("/AUTO /AGE=Mzdy /BLD=00001.00000.00000.00000"), ExitCode::ServerUnreachable);
  std::string log;
  ASSERT_TRUE(platform::ReadWholeFile(programDir_ + "..\\Set\\ZorvoWebUpdate.log", log));
  // The log is written in the ANSI code page, so the expected UTF-8 text is converted before
  // searching.
  EXPECT_NE(log.find(platform::Utf8ToAnsi("Chyba: Seznam aktualizací \"upgkelmmzdy.ini\" byl odmítnut  ! Jeho číslo "
                                           "vydání 1797000004 je nižší než dříve přijaté číslo 1797000005, jde o "
                                           "starší seznam.")),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("exit code 5 (server unreachable)"), std::string::npos);
  // The package folder is never made, because the refused index lists nothing.
  EXPECT_EQ(platform::IniFile(kept).ReadString("Publication", "Number", ""), "1797000005") << "a refusal keeps nothing";
  EXPECT_FALSE(fs::exists(PackageFolder()));
}

TEST_F(TrustTest, AnExpiredIndexIsRefused) {
  const crypto::KeyPair keys = NewKeys();
  Settings(crypto::Base64Encode(keys.publicKey));
  ServeSigned("upgkelmupdt.ini", "[UPGRADE]\r\n", keys);
  // Uses number 3 and a fixed expiry of 1797000000 instead of a day after now. The refusal shows
  // that expiry as day.month.year hour:minute in UTC.
  Serve("upgkelmmzdy.ini", SignedIndex("upgkelmmzdy.ini", kModuleIndex, keys, 3, 1797000000));
  SearchAndDownload();
  EXPECT_EQ(Texts(), (Names{kRefused + "upgkelmmzdy.ini\" byl odmítnut  !\rJeho platnost skončila 11.12.2026 14:40 (UTC).",
                            "Informace: Nejsou dostupné žádné aktualizace programu."}));
  // No publication is recorded for an index refused as expired.
  EXPECT_FALSE(platform::FileExists(pkgstatus::AcceptedPublicationPath(upgradeDir_, "upgkelmmzdy.ini")));
}

TEST_F(TrustTest, AnIndexWithoutItsPublicationFieldsIsRefused) {
  const crypto::KeyPair keys = NewKeys();
  Settings(crypto::Base64Encode(keys.publicKey));
  ServeSigned("upgkelmupdt.ini", "[UPGRADE]\r\n", keys);
  std::string signature, error;
  // Signs the index without any [Publication] section, so the signature verifies but the name,
  // number and expiry are missing.
  ASSERT_TRUE(crypto::Sign(keys.privateKey, kModuleIndex, signature, error)) << error;
  Serve("upgkelmmzdy.ini", pkgstatus::JoinSignedIndex(kModuleIndex, signature));
  SearchAndDownload();
  EXPECT_EQ(Texts(), (Names{kRefused + "upgkelmmzdy.ini\" byl odmítnut  !\r"
                                       "Neuvádí svůj název, číslo vydání a dobu platnosti.",
                            "Informace: Nejsou dostupné žádné aktualizace programu."}));
}

// Under a key a package comes only from its own index: the client's package listed in the module's
// index (with that index's build and hashes) is not taken. Without a key the walk lists it as before.
TEST_F(TrustTest, UnderAKeyAPackageOfAnotherIndexIsNotTaken) {
  const std::string mixed = kModuleIndex + "\r\n[UPGRADE]\r\nUpgKelmmzdy05\r\nUpgKelmUpdt2299\r\n"
                            "[UpgKelmUpdt2299]\r\nBuild=9.0.0.0\r\nPocetPriloh=0\r\n";
  const crypto::KeyPair keys = NewKeys();
  for (bool signedIndexes : {false, true}) {
    SCOPED_TRACE(signedIndexes);
    hl::Reset();
    // An empty key gives the unsigned run, and each pass rewrites both the settings and the served
    // indexes.
    Settings(signedIndexes ? crypto::Base64Encode(keys.publicKey) : "");
    Serve("upgkelmupdt.ini", signedIndexes ? SignedIndex("upgkelmupdt.ini", "[UPGRADE]\r\n", keys) : "[UPGRADE]\r\n");
    Serve("upgkelmmzdy.ini", signedIndexes ? SignedIndex("upgkelmmzdy.ini", mixed, keys) : mixed);
    StartForm("ZorvoWebUpdate.exe /AGE=Mzdy /BLD=00001.00000.00000.00000");
    ASSERT_TRUE(hl::Press(form_->btnVyhledat));
    EXPECT_EQ(form_->chlibxSeznamUpgr.Items(),
              signedIndexes ? Names{kPackage} : (Names{"UpgKelmUpdt2299", kPackage}));
    form_->Destroy();
    form_.reset();
  }
}

// Settings that exist but cannot be read carry the key and the server: after the settings error nothing
// is fetched (without them the client would take the default server and accept unsigned indexes), and
// the search says why. Once they can be read, the search works again.
TEST_F(TrustTest, SettingsThatCannotBeReadFetchNothing) {
  const crypto::KeyPair keys = NewKeys();
  Settings(crypto::Base64Encode(keys.publicKey));
  ServeSigned("upgkelmupdt.ini", "[UPGRADE]\r\n", keys);
  ServeSigned("upgkelmmzdy.ini", kModuleIndex, keys);
  {
    // The settings file is unreadable only inside this block; once the block ends, the test
    // expects it to be readable again.
    test::UnreadableFile unreadable;
    std::string whyNot;
    // Where an unreadable file cannot be made here, the test is skipped rather than failed.
    if (!unreadable.Make(programDir_ + "..\\Set\\ZorvoWebUpdate.ini", whyNot)) GTEST_SKIP() << whyNot;
    StartForm("ZorvoWebUpdate.exe /AGE=Mzdy /BLD=00001.00000.00000.00000");
    ASSERT_TRUE(hl::Press(form_->btnVyhledat));
    ASSERT_TRUE(hl::Press(form_->btnVyhledat));
    const Names texts = Texts();
    // There are three dialogs: the settings error first, then one refusal for each press. Every
    // search checks the settings again and refuses rather than falling back to defaults.
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind("Chyba: Chyba \"SaveLoadParams()\"  !\r", 0), 0u) << texts[0];
    for (size_t i : {1, 2})
      EXPECT_EQ(texts[i].rfind("Chyba: Nastavení programu nelze přečíst, aktualizace se proto nevyhledávají  !\r", 0), 0u)
          << texts[i];
    EXPECT_EQ(form_->chlibxSeznamUpgr.Count(), 0);
  }
  // The same window now searches successfully with no new dialog, so the settings are read again
  // for this search.
  ASSERT_TRUE(hl::Press(form_->btnVyhledat));
  EXPECT_EQ(Texts().size(), 3u) << "no further dialog";
  EXPECT_EQ(form_->chlibxSeznamUpgr.Items(), Names{kPackage});
}

#ifndef _WIN32
// A write that fails part way (the disk full) or a rename that fails leaves the old file of that name as
// it was and no temporary file.
TEST_F(TrustTest, AFailedWriteOrRenameLeavesTheOldFileAndNothingPartial) {
  Serve("upgkelmmzdy.ini", PackageIndex(kExe, {kPart}));
  Serve("UpgKelmmzdy05.exe", kExe);
  Serve("UpgKelmmzdy05.001", kPart);
  // An older part file sits in place, and a folder stands where the exe would go.
  platform::ForceFolders(packageDir_);
  platform::WriteWholeFile(packageDir_ + "UpgKelmmzdy05.001", "old part");
  fs::create_directories(PackageFolder() / "UpgKelmmzdy05.exe");  // the rename onto it fails

  // Files of this process may not grow beyond 4000 bytes: the part (5023 bytes) cannot be written.
  struct rlimit before;
  // The size limit is lowered only around the download and restored right after, so the test's own
  // reads and writes below are not limited.
  getrlimit(RLIMIT_FSIZE, &before);
  struct rlimit small = before;
  // The 3026-byte exe fits under the limit but its rename fails, while the 5023-byte part cannot
  // be written at all.
  small.rlim_cur = 4000;
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With it ignored, the
  // oversized write fails with an error instead, so the handler must be set before the limit is
  // lowered.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  SearchAndDownload();
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);

  const Names texts = Texts();
  ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
  // The exe's failure comes first, then the part's, each naming its file.
  EXPECT_EQ(texts[0].rfind("Chyba: Chyba při uložení souboru \"UpgKelmmzdy05.exe\"  !\r", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1].rfind("Chyba: Chyba při uložení souboru \"UpgKelmmzdy05.001\"  !\r", 0), 0u) << texts[1];
  EXPECT_EQ(texts[2], kDone);
  // Removes the folder that blocked the rename, so Kept finds only the part.
  fs::remove(PackageFolder() / "UpgKelmmzdy05.exe");
  // The old part is left as it was, and no temporary file remains beside it.
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{"UpgKelmmzdy05.001", "old part"}}));
  EXPECT_EQ(DownloadFlag(), "0");
}
#endif

}  // namespace
}  // namespace client
