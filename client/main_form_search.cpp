// Update discovery: the search button, the walk over a server index, and the index cache.
#include <algorithm>

#include "client/index_file.h"
#include "client/main_form.h"
#include "upgrade_layout/pkgstatus.h"
#include "client/texts.h"
#include "client/util_kit.h"
#include "platform/dialogs.h"
#include "platform/pump.h"
#include "platform/text.h"

namespace client {
namespace {

constexpr char kClientIndexName[] = "UpgKelmUpdt";
constexpr char kModuleIndexPrefix[] = "UpgKelm";
constexpr char kUpgradeSection[] = "UPGRADE";
constexpr char kBuildKey[] = "Build";

// Puts the default cursor back and enables the search button however the search ends.
class SearchGuard {
 public:
  explicit SearchGuard(platform::ui::Button& button) : button_(button) {
    platform::ui::SetScreenCursor(platform::ui::Cursor::HourGlass);
    button_.SetEnabled(false);
  }
  ~SearchGuard() {
    platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
    button_.SetEnabled(true);
  }
  SearchGuard(const SearchGuard&) = delete;
  SearchGuard& operator=(const SearchGuard&) = delete;

 private:
  platform::ui::Button& button_;
};

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return platform::UpperAscii(a) < platform::UpperAscii(b);
}

}  // namespace

void TMainForm::btnVyhledatClick() {
  StopRequested = false;
  SaveLoadParams('S');
  chlibxSeznamUpgr.Clear();
  chlibxStazeneUpg.Clear();

  int clientPackages = 0, modulePackages = 0;
  {
    SearchGuard guard(btnVyhledat);
    TVerzePgmuInfo info;
    ReadVersionInfo(platform::ProgramFilePath(), info);
    clientPackages = ScanIndex(kClientIndexName, NormalizeVersion(info.FileVersion));
    modulePackages = ScanIndex(kModuleIndexPrefix + platform::LowerAscii(ModuleCode), InstalledBuild);
  }

  if (clientPackages > 0 || modulePackages > 0) {
    PageControl1.SetActivePage(&TabSheetDownload);
  } else {
    platform::MessageDlg(texts::kNoUpdates, platform::DialogType::Information);
    Close();
  }
}

int TMainForm::ScanIndex(const std::string& indexName, const std::string& installedBuild) {
  const std::string fileName = platform::LowerAscii(indexName + platform::Trim(EditKeyWebUpdate.Text())) + ".ini";
  std::string text;
  if (!FetchFile(true, fileName, &text, std::string())) return 0;
  if (!PublicKey.empty() && !IndexSignatureValid(fileName, text)) return 0;

  IndexFile& index = CachedIndex(indexName);
  index.SetText(text);
  std::vector<std::string> lines = index.SectionLines(kUpgradeSection);
  std::stable_sort(lines.begin(), lines.end(), LessIgnoringCase);

  int count = 0;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    platform::ProcessMessages();
    const std::string packageName = platform::Trim(*line);
    if (packageName.empty()) continue;
    const std::string build = platform::Trim(index.ReadString(packageName, kBuildKey, ""));
    if (build.empty()) continue;
    if (NormalizeVersion(build) < installedBuild) break;
    // The name becomes a folder and file names under UpgradeDir.
    if (!pkgstatus::IsSafePackageName(packageName)) {
      platform::MessageDlg(texts::kBadPackageNamePrefix + ("\"" + packageName + "\"") + texts::kBadPackageNameSuffix,
                           platform::DialogType::Error);
      continue;
    }
    if (pkgstatus::IsPackageDownloaded(pkgstatus::StatusFilePath(UpgradeDir, packageName))) {
      chlibxStazeneUpg.AddItem(packageName);
    } else {
      chlibxSeznamUpgr.SetChecked(chlibxSeznamUpgr.AddItem(packageName), true);
    }
    ++count;
  }
  return count;
}

IndexFile& TMainForm::CachedIndex(const std::string& indexName) {
  for (auto& entry : IndexCache)
    if (platform::SameTextAscii(entry.first, indexName)) return *entry.second;
  IndexCache.emplace_back(indexName, std::make_shared<IndexFile>());
  return *IndexCache.back().second;
}

}  // namespace client
