// road.exe: walks the road of one update through the real programs and prints a transcript of every
// step (UTF-8); scripts/demo.sh runs it against nginx on loopback.
#include <windows.h>

#include <shellapi.h>
#include <wincrypt.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "road.h"

namespace {

constexpr char kUsage[] =
    "usage: road --client <ZorvoWebUpdate.exe> --installer <UpgradeSetup.exe> --pkgtool <pkgtool.exe>\n"
    "            --www <served folder> --url <root URL> --suite <suite folder> --work <scratch folder>\n"
    "            [--shots <folder>] [--interactive]\n"
    "            [--sign-command <pkgtool's sign command> --publisher <signer> --trust-root <authority.der>]\n"
    "Folders are emptied first. With --interactive a person presses the buttons; the road watches.\n"
    "The authority that issued the signer's certificate goes into the machine's trusted roots.\n";

// Each line goes straight to stdout and is flushed, so a script reading the transcript sees every
// step as it happens.
class Transcript : public road::Observer {
 public:
  void Say(const std::string& line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
};

// Gives a folder path backslashes and one trailing backslash, so "C:/w" becomes "C:\w\"; an empty
// string stays empty.
std::string AsFolder(std::string folder) {
  for (char& c : folder)
    if (c == '/') c = '\\';
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// Adds the DER certificate to the machine's trusted roots, as an administrator installs a company's
// authority; false when the file cannot be read or the store refuses it.
bool TrustRoot(const std::string& derFile) {
  HANDLE file = CreateFileW(guidriver::Widen(derFile).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // The whole file is read at once. The store is opened only when the read succeeded, and only the
  // bytes actually read are added.
  std::vector<BYTE> der(GetFileSize(file, nullptr));
  DWORD got = 0;
  const BOOL read = ReadFile(file, der.data(), static_cast<DWORD>(der.size()), &got, nullptr);
  CloseHandle(file);
  HCERTSTORE store = read ? CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root")
                          : nullptr;
  if (!store) return false;
  const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), got,
                                                      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(store, 0);
  return added != FALSE;
}

}  // namespace

int main() {
  int count = 0;
  // The wide command line is split by Windows rules and each argument is narrowed, so paths with
  // non-ASCII letters pass intact.
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::map<std::string, std::string> options;
  bool interactive = false;
  for (int i = 1; i < count; ++i) {
    const std::string arg = guidriver::Narrow(wide[i]);
    if (arg == "--interactive") {
      interactive = true;
    } else if (arg.rfind("--", 0) == 0 && i + 1 < count) {
      options[arg.substr(2)] = guidriver::Narrow(wide[++i]);
    } else {
      std::fprintf(stderr, "road: unexpected argument %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  LocalFree(wide);
  // Optional options that are left out read as empty later, because the map's operator[] inserts
  // an empty value.
  for (const char* required : {"client", "installer", "pkgtool", "www", "url", "suite", "work"}) {
    if (!options.count(required)) {
      std::fprintf(stderr, "road: missing --%s\n%s", required, kUsage);
      return 2;
    }
  }
  road::Setup setup;
  setup.client = options["client"];
  setup.installer = options["installer"];
  setup.pkgtool = options["pkgtool"];
  setup.www = AsFolder(options["www"]);
  setup.rootUrl = options["url"];
  // A trailing slash is added so that server paths can be appended to the root URL.
  if (setup.rootUrl.empty() || setup.rootUrl.back() != '/') setup.rootUrl += '/';
  setup.suite = AsFolder(options["suite"]);
  setup.work = AsFolder(options["work"]);
  setup.shots = options.count("shots") ? AsFolder(options["shots"]) : std::string();
  setup.interactive = interactive;
  setup.signCommand = options["sign-command"];
  setup.publisher = options["publisher"];
  // The root is trusted before the walk starts, and a failure stops the road with exit code 1.
  if (options.count("trust-root") && !TrustRoot(options["trust-root"])) {
    std::fprintf(stderr, "road: cannot add %s to the trusted roots\n", options["trust-root"].c_str());
    return 1;
  }

  Transcript transcript;
  try {
    // Only road::Failure is caught, turned into a FAILED line and exit code 1; usage errors above
    // exit with 2.
    road::Walk(setup, road::SamplePackages(setup.client), transcript);
  } catch (const road::Failure& failure) {
    transcript.Say("");
    transcript.Say("FAILED: " + std::string(failure.what()));
    return 1;
  }
  transcript.Say("");
  transcript.Say("the road is walked: published, served, searched, downloaded, installed, searched again");
  return 0;
}
