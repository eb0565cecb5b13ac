// The road of one update through the real programs under Wine, against nginx on loopback over HTTPS
// (CTest fixture scripts/web-root.sh --tls): every step is checked as it happens.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "road.h"
#include "tests/support/trusted_roots.h"
#include "tests/support/wine.h"

namespace {

using test::WinePath;

// "key=value" lines of the server fixture's info file.
std::string InfoValue(const std::string& text, const std::string& key) {
  const size_t at = text.find(key + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 1;
  return text.substr(from, text.find('\n', from) - from);
}

// "dd.mm.yyyy hh:nn"
bool IsInstallationTime(const std::string& text) {
  static const char kShape[] = "00.00.0000 00:00";
  if (text.size() != sizeof kShape - 1) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (kShape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != kShape[i]) return false;
  return true;
}

std::vector<std::string> Names(const std::vector<guidriver::Item>& items, bool checked) {
  std::vector<std::string> names;
  for (const auto& item : items) {
    EXPECT_EQ(item.checked, checked) << item.text;
    names.push_back(item.text);
  }
  return names;
}

class Checks : public road::Observer {
 public:
  explicit Checks(const road::Setup& setup) : s_(setup) {}

  void Say(const std::string& line) override { transcript += line + "\n"; }

  void Published(const std::vector<road::Package>& packages) override {
    const std::string index = road::IndexFolder(s_);
    for (const auto& p : packages) {
      const std::string file = index + road::IndexFileName(p.index);
      EXPECT_TRUE(road::Exists(index + p.name + ".exe")) << p.name;
      EXPECT_EQ(road::IniValue(file, p.name, "Build"), p.build);
      // Signed, and every file of the package with its size and hash (the client checks them).
      EXPECT_TRUE(road::Exists(file + ".sig")) << file;
      const std::string parts = road::IniValue(file, p.name, "PocetPriloh");
      for (int n = 0; n <= std::stoi(parts); ++n) {
        const std::string suffix = n == 0 ? ".exe" : ".00" + std::to_string(n);
        EXPECT_EQ(road::IniValue(file, p.name, "Size" + suffix),
                  std::to_string(road::ReadFileText(index + p.name + suffix).size())) << p.name << suffix;
        EXPECT_EQ(road::IniValue(file, p.name, "SHA256" + suffix).size(), 64u) << p.name << suffix;
      }
      if (p.partSize == 0) {
        EXPECT_EQ(parts, "0") << p.name;
        continue;
      }
      // Parts of the given size, the last one shorter; nothing beyond the count.
      const int count = std::stoi(parts);
      EXPECT_GE(count, 2) << p.name;
      for (int n = 1; n <= count; ++n) {
        const size_t size = road::ReadFileText(index + p.name + ".00" + std::to_string(n)).size();
        if (n < count) EXPECT_EQ(size, static_cast<size_t>(p.partSize)) << n;
        else EXPECT_LE(size, static_cast<size_t>(p.partSize));
      }
      EXPECT_FALSE(road::Exists(index + p.name + ".00" + std::to_string(count + 1)));
    }
    packages_ = packages;
  }

  void Searched(int round, const road::Lists& lists) override {
    // Not older than the installed build, the client's own first, each index in descending name order;
    // UpgKelmwage2200 (2.2.0.0) is below /BLD= and ends the walk through its index.
    const std::vector<std::string> expected = {"UpgKelmUpdt2201", "UpgKelmwage2203", "UpgKelmwage2202"};
    if (round == 1) {
      EXPECT_EQ(Names(lists.toDownload, true), expected);
      EXPECT_TRUE(lists.downloaded.empty());
    } else {
      EXPECT_TRUE(lists.toDownload.empty());
      EXPECT_EQ(Names(lists.downloaded, false), expected);
    }
    ++searches;
  }

  void Downloaded(const std::string& finalMessage) override {
    EXPECT_EQ(finalMessage, "Stažení souborů bylo dokončeno.");
    const std::string server = road::IndexFolder(s_);
    for (const auto& p : packages_) {
      const std::string folder = s_.suite + "Upgrade\\" + p.name + "\\";
      if (!p.listed) {
        EXPECT_FALSE(road::Exists(folder)) << p.name;
        continue;
      }
      const std::string status = folder + p.index + "Status.ini";
      const std::string parts = road::IniValue(server + road::IndexFileName(p.index), p.name, "PocetPriloh");
      EXPECT_EQ(road::IniValue(status, "POPIS", "Download"), "1") << p.name;
      EXPECT_EQ(road::IniValue(status, "POPIS", "Build"), p.build);
      EXPECT_EQ(road::IniValue(status, "POPIS", "PocetPriloh"), parts);
      // Byte for byte what the server holds.
      std::vector<std::string> files = {p.name + ".exe"};
      for (int n = 1; n <= std::stoi(parts); ++n) files.push_back(p.name + ".00" + std::to_string(n));
      for (const auto& file : files) {
        const std::string fetched = road::ReadFileText(folder + file);
        EXPECT_NE(fetched, "<missing>") << file;
        EXPECT_TRUE(fetched == road::ReadFileText(server + file)) << file << " differs from the server's";
      }
    }
  }

  void InstallerShown(const road::Package& p, const std::string& proposedTarget) override {
    EXPECT_EQ(proposedTarget, s_.suite + "Prg\\") << p.name;
  }

  void Installed(const road::Package& p, const std::string& finalMessage) override {
    EXPECT_EQ(finalMessage, "Instalace byla ukončena.");
    EXPECT_TRUE(p.listed) << p.name << " was never downloaded";
    for (const auto& f : p.files)
      EXPECT_TRUE(road::ReadFileText(s_.suite + "Prg\\" + f.installed) == f.content) << p.name << ": " << f.installed;
    const std::string log = s_.suite + "Upgrade\\" + p.index + "Status.ini";
    EXPECT_TRUE(IsInstallationTime(road::IniValue(log, "INSTALACE", p.name))) << road::IniValue(log, "INSTALACE", p.name);
    // The temporary archive (in the installer's own folder, the first offered) is gone.
    EXPECT_FALSE(road::Exists(s_.suite + "Upgrade\\" + p.name + "\\ZorvoKelmSetup.dat"));
    installed.push_back(p.name);
  }

  void Finished() override {
    // One installation log per index name, one key per installed package.
    EXPECT_EQ(road::IniKeys(s_.suite + "Upgrade\\UpgKelmUpdtStatus.ini", "INSTALACE"),
              std::vector<std::string>{"UpgKelmUpdt2201"});
    EXPECT_EQ(road::IniKeys(s_.suite + "Upgrade\\UpgKelmwageStatus.ini", "INSTALACE"),
              (std::vector<std::string>{"UpgKelmwage2202", "UpgKelmwage2203"}));
    // The installation logs are not the package status files: those keep their own section only.
    EXPECT_EQ(road::IniKeys(s_.suite + "Upgrade\\UpgKelmwageStatus.ini", "POPIS"), std::vector<std::string>{});
    EXPECT_EQ(road::IniKeys(s_.suite + "Upgrade\\UpgKelmwage2202\\UpgKelmwageStatus.ini", "INSTALACE"),
              std::vector<std::string>{});
    finished = true;
  }

  std::string transcript;
  int searches = 0;
  std::vector<std::string> installed;
  bool finished = false;

 private:
  const road::Setup& s_;
  std::vector<road::Package> packages_;
};

TEST(Road, OneUpdateFromPublishingToTheInstallationLog) {
  const std::string info = road::ReadFileText(WinePath(ROAD_SERVER_INFO));
  const std::string port = InfoValue(info, "port");
  ASSERT_FALSE(port.empty()) << "no web server: " << info;

  road::Setup setup;
  setup.client = WinePath(ZORVO_BINARY_DIR "/client/ZorvoWebUpdate.exe");
  setup.installer = WinePath(ZORVO_BINARY_DIR "/installer/UpgradeSetup.exe");
  setup.pkgtool = WinePath(ZORVO_BINARY_DIR "/tools/pkgtool/pkgtool.exe");
  setup.www = WinePath(InfoValue(info, "www")) + "\\";
  // The client trusts the server's certificate through the test authority in the prefix's root store.
  const std::string tlsPort = InfoValue(info, "tls_port");
  ASSERT_FALSE(tlsPort.empty()) << "no HTTPS server: " << info;
  std::string whyNot;
  ASSERT_TRUE(test::TrustTestAuthority(InfoValue(info, "ca_der"), whyNot)) << whyNot;
  setup.rootUrl = "https://localhost:" + tlsPort + "/";
  // Every package program signed by a code-signing certificate of the same authority, and the client
  // requiring that publisher.
  setup.signCommand = "bash " ZORVO_SOURCE_DIR "/scripts/sign-file.sh " + InfoValue(info, "signer_pem") + " " +
                      InfoValue(info, "signer_key") + " {file}";
  setup.publisher = InfoValue(info, "publisher");
  ASSERT_FALSE(setup.publisher.empty()) << "no code-signing certificate: " << info;
  // Where the installer looks for the suite by itself, so that its proposal is checked too.
  setup.suite = "C:\\Program Files\\Zorvo\\Kelm\\";
  setup.work = WinePath(ROAD_WORK_DIR) + "\\";
  setup.shots = WinePath(ROAD_WORK_DIR "/../screenshots") + "\\";
  CreateDirectoryW(guidriver::Widen(setup.shots).c_str(), nullptr);

  Checks checks(setup);
  try {
    road::Walk(setup, road::SamplePackages(setup.client), checks);
  } catch (const road::Failure& failure) {
    ADD_FAILURE() << failure.what();
  }
  EXPECT_EQ(checks.searches, 2);
  EXPECT_EQ(checks.installed, (std::vector<std::string>{"UpgKelmUpdt2201", "UpgKelmwage2202", "UpgKelmwage2203"}));
  EXPECT_TRUE(checks.finished);
  if (::testing::Test::HasFailure()) std::printf("%s", checks.transcript.c_str());

  // The sample suite lies where other tests probe for suites: it goes.
  road::RemoveTree(setup.suite);
  road::RemoveTree(setup.work);
}

}  // namespace
