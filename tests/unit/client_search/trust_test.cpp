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
#include "served_suite.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/profile.h"

namespace fs = std::filesystem;
namespace crypto = platform::crypto;

namespace client {
namespace {

namespace hl = platform::headless;
using Names = std::vector<std::string>;

constexpr char kPackage[] = "UpgKelmmzdy05";
constexpr char kDone[] = "Informace: Stažení souborů bylo dokončeno.";

std::string Hex(const std::string& bytes) { return crypto::HexLower(crypto::Sha256(bytes)); }

// The module index of one package with a program and one part, as the packaging tool writes it.
std::string HashedIndex(const std::string& exe, const std::string& part) {
  return "[UPGRADE]\r\nUpgKelmmzdy05\r\n\r\n[UpgKelmmzdy05]\r\nBuild=1.0.0.5\r\nPocetPriloh=1\r\n"
         "Size.exe=" + std::to_string(exe.size()) + "\r\nSHA256.exe=" + Hex(exe) +
         "\r\nSize.001=" + std::to_string(part.size()) + "\r\nSHA256.001=" + Hex(part) + "\r\n";
}

class TrustTest : public ServedSuiteTest {
 protected:
  TrustTest() : ServedSuiteTest("Trust") {}

  void SetUp() override {
    ServedSuiteTest::SetUp();
    if (HasFatalFailure()) return;
    packageDir_ = upgradeDir_ + kPackage + "\\";
    Serve("upgkelmupdt.ini", "[UPGRADE]\r\n");
  }

  void Settings(const std::string& publicKey) { WriteSettings("PublicKey=" + publicKey + "\r\n"); }
  void ServeSigned(const std::string& file, const std::string& content, const crypto::KeyPair& keys) {
    std::string signature, error;
    ASSERT_TRUE(crypto::Sign(keys.privateKey, content, signature, error)) << error;
    Serve(file, content);
    Serve(file + ".sig", crypto::Base64Encode(signature) + "\r\n");
  }
  static crypto::KeyPair NewKeys() {
    crypto::KeyPair keys;
    std::string error;
    EXPECT_TRUE(crypto::GenerateKeyPair(keys, error)) << error;
    return keys;
  }

  // Searches as module Mzdy; when the package is listed, downloads it.
  TMainForm& SearchAndDownload() {
    StartForm("ZorvoWebUpdate.exe /AGE=Mzdy /BLD=00001.00000.00000.00000");
    EXPECT_TRUE(hl::Press(form_->btnVyhledat));
    if (form_->chlibxSeznamUpgr.Count() > 0) {
      EXPECT_TRUE(hl::Press(form_->bnDownload));
    }
    return *form_;
  }

  std::string Download() {
    return platform::IniFile(packageDir_ + "UpgKelmmzdyStatus.ini").ReadString("POPIS", "Download", "<none>");
  }
  // The files of the package folder besides its status file, with their content.
  std::map<std::string, std::string> Kept() {
    std::map<std::string, std::string> files;
    if (!fs::exists(PackageFolder())) return files;
    for (const auto& entry : fs::directory_iterator(PackageFolder())) {
      const std::string name = entry.path().filename().string();
      if (name == "UpgKelmmzdyStatus.ini") continue;
      files[name] = test::ReadFileBytes(entry.path());
    }
    return files;
  }
  fs::path PackageFolder() const { return local_->Path() / "Upgrade" / kPackage; }

  std::string packageDir_;
};

const std::string kExe = "MZ program of the package " + std::string(3000, 'x');
const std::string kPart = "PK part of the archive " + std::string(5000, 'y');

const std::string kHashMismatch = "Kontrolní součet SHA-256 nesouhlasí se seznamem aktualizací.";
const std::string kNotKept = " neodpovídá seznamu aktualizací na serveru  !\rSoubor nebyl uložen.\r";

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
  if (!c.refused.empty()) expected.push_back("Chyba: Soubor \"" + c.refused + "\"" + kNotKept + c.reason);
  expected.push_back(kDone);
  EXPECT_EQ(Texts(), expected);
  std::map<std::string, std::string> kept{{"UpgKelmmzdy05.exe", c.servedExe}, {"UpgKelmmzdy05.001", c.servedPart}};
  kept.erase(c.refused);
  EXPECT_EQ(Kept(), kept);
  EXPECT_EQ(Download(), c.refused.empty() ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(
    Client, FileChecks,
    ::testing::Values(
        FileCase{"Good", kExe, kPart, HashedIndex(kExe, kPart), "", ""},
        FileCase{"TamperedExe", Tampered(kExe), kPart, HashedIndex(kExe, kPart), "UpgKelmmzdy05.exe", kHashMismatch},
        FileCase{"TamperedPart", kExe, Tampered(kPart), HashedIndex(kExe, kPart), "UpgKelmmzdy05.001", kHashMismatch},
        FileCase{"TruncatedPart", kExe, kPart.substr(0, 4000), HashedIndex(kExe, kPart), "UpgKelmmzdy05.001",
                 "Staženo bajtů: 4000, seznam aktualizací uvádí " + std::to_string(kPart.size()) + "."},
        FileCase{"WrongSizeInIndex", kExe, kPart, HashedIndex(kExe + "!", kPart), "UpgKelmmzdy05.exe",
                 "Staženo bajtů: " + std::to_string(kExe.size()) + ", seznam aktualizací uvádí " +
                     std::to_string(kExe.size() + 1) + "."}),
    [](const auto& info) { return std::string(info.param.name); });

// An index without the keys works as before: whatever arrives is kept.
TEST_F(TrustTest, IndexWithoutHashesKeepsWhatArrives) {
  Serve("upgkelmmzdy.ini", "[UPGRADE]\r\nUpgKelmmzdy05\r\n[UpgKelmmzdy05]\r\nBuild=1.0.0.5\r\nPocetPriloh=1\r\n");
  Serve("UpgKelmmzdy05.exe", kExe);
  Serve("UpgKelmmzdy05.001", "anything");
  SearchAndDownload();
  EXPECT_EQ(Texts(), Names{kDone});
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{"UpgKelmmzdy05.exe", kExe}, {"UpgKelmmzdy05.001", "anything"}}));
  EXPECT_EQ(Download(), "1");
}

TEST_F(TrustTest, SignedIndexIsListedAndItsFilesChecked) {
  const crypto::KeyPair keys = NewKeys();
  Settings(crypto::Base64Encode(keys.publicKey));
  ServeSigned("upgkelmupdt.ini", "[UPGRADE]\r\n", keys);
  ServeSigned("upgkelmmzdy.ini", HashedIndex(kExe, kPart), keys);
  Serve("UpgKelmmzdy05.exe", kExe);
  Serve("UpgKelmmzdy05.001", Tampered(kPart));
  TMainForm& form = SearchAndDownload();
  EXPECT_EQ(form.chlibxSeznamUpgr.Items(), Names{kPackage});
  EXPECT_EQ(Texts(), (Names{"Chyba: Soubor \"UpgKelmmzdy05.001\"" + kNotKept + kHashMismatch, kDone}));
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{"UpgKelmmzdy05.exe", kExe}}));
  EXPECT_EQ(Download(), "0");
}

TEST_F(TrustTest, UnderASignedIndexAFileWithoutHashIsNotFetched) {
  const crypto::KeyPair keys = NewKeys();
  Settings(crypto::Base64Encode(keys.publicKey));
  ServeSigned("upgkelmupdt.ini", "[UPGRADE]\r\n", keys);
  ServeSigned("upgkelmmzdy.ini",
              "[UPGRADE]\r\nUpgKelmmzdy05\r\n[UpgKelmmzdy05]\r\nBuild=1.0.0.5\r\nPocetPriloh=0\r\n", keys);
  Serve("UpgKelmmzdy05.exe", kExe);
  SearchAndDownload();
  EXPECT_EQ(Texts(), (Names{"Chyba: Seznam aktualizací neuvádí kontrolní součet souboru \"UpgKelmmzdy05.exe\"  !\r"
                            "Soubor nebyl stažen.",
                            kDone}));
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{}));
  EXPECT_EQ(Download(), "0");
}

// Each broken signature refuses the module's index: nothing of it is listed, so the search ends with
// the information that there are no updates.
TEST_F(TrustTest, AnIndexWhoseSignatureDoesNotVerifyIsRefused) {
  const crypto::KeyPair keys = NewKeys(), other = NewKeys();
  const std::string index = HashedIndex(kExe, kPart);
  const std::string invalid = "Chyba: Podpis seznamu aktualizací \"upgkelmmzdy.ini\" není platný  !\rSeznam byl odmítnut.";
  struct Case {
    const char* name;
    std::function<void()> serve;
    std::string publicKey, dialog;
  } cases[] = {
      {"missing signature", [&] { Serve("upgkelmmzdy.ini", index); }, crypto::Base64Encode(keys.publicKey),
       "Chyba: Seznam aktualizací \"upgkelmmzdy.ini\" nelze ověřit, jeho podpis se nepodařilo stáhnout  !\r"
       "Seznam byl odmítnut.\r"},
      {"signature over another index",
       [&] {
         ServeSigned("upgkelmmzdy.ini", index + "\r\n", keys);
         Serve("upgkelmmzdy.ini", index);
       },
       crypto::Base64Encode(keys.publicKey), invalid},
      {"signed by another key", [&] { ServeSigned("upgkelmmzdy.ini", index, other); },
       crypto::Base64Encode(keys.publicKey), invalid},
      {"signature file not base64",
       [&] {
         Serve("upgkelmmzdy.ini", index);
         Serve("upgkelmmzdy.ini.sig", "not a signature");
       },
       crypto::Base64Encode(keys.publicKey), invalid},
      {"public key setting not a key", [&] { ServeSigned("upgkelmmzdy.ini", index, keys); },
       crypto::Base64Encode(keys.publicKey.substr(1)),
       "Chyba: Veřejný klíč pro ověření aktualizací (nastavení PublicKey) není platný  !\rSeznam aktualizací "
       "\"upgkelmmzdy.ini\" byl odmítnut."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (form_) form_->Destroy();
    form_.reset();
    hl::Reset();
    fs::remove_all(test::LinuxPath(served_ + "upgkelmmzdy.ini.sig"));
    Settings(c.publicKey);
    ServeSigned("upgkelmupdt.ini", "[UPGRADE]\r\n", keys);
    c.serve();
    TMainForm& form = SearchAndDownload();
    const Names texts = Texts();
    ASSERT_GE(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[texts.size() - 2].rfind(c.dialog, 0), 0u) << texts[texts.size() - 2];
    EXPECT_EQ(texts.back(), "Informace: Nejsou dostupné žádné aktualizace programu.");
    EXPECT_EQ(form.chlibxSeznamUpgr.Count(), 0);
    EXPECT_FALSE(fs::exists(PackageFolder()));
  }
}

#ifndef _WIN32
// A write that fails part way (the disk full) or a rename that fails leaves the old file of that name as
// it was and no temporary file.
TEST_F(TrustTest, AFailedWriteOrRenameLeavesTheOldFileAndNothingPartial) {
  Serve("upgkelmmzdy.ini", HashedIndex(kExe, kPart));
  Serve("UpgKelmmzdy05.exe", kExe);
  Serve("UpgKelmmzdy05.001", kPart);
  platform::ForceFolders(packageDir_);
  platform::WriteWholeFile(packageDir_ + "UpgKelmmzdy05.001", "old part");
  fs::create_directories(PackageFolder() / "UpgKelmmzdy05.exe");  // the rename onto it fails

  // Files of this process may not grow beyond 4000 bytes: the part (5023 bytes) cannot be written.
  struct rlimit before;
  getrlimit(RLIMIT_FSIZE, &before);
  struct rlimit small = before;
  small.rlim_cur = 4000;
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  SearchAndDownload();
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);

  const Names texts = Texts();
  ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[0].rfind("Chyba: Chyba při uložení souboru \"UpgKelmmzdy05.exe\"  !\r", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1].rfind("Chyba: Chyba při uložení souboru \"UpgKelmmzdy05.001\"  !\r", 0), 0u) << texts[1];
  EXPECT_EQ(texts[2], kDone);
  fs::remove(PackageFolder() / "UpgKelmmzdy05.exe");
  EXPECT_EQ(Kept(), (std::map<std::string, std::string>{{"UpgKelmmzdy05.001", "old part"}}));
  EXPECT_EQ(Download(), "0");
}
#endif

}  // namespace
}  // namespace client
