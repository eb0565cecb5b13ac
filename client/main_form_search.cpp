// Update discovery: the search button, the walk over a server index, and the index cache.
#include "client/index_file.h"
#include "client/index_walk.h"
#include "client/main_form.h"
#include "upgrade_layout/pkgstatus.h"
#include "client/texts.h"
#include "client/util_kit.h"
#include "platform/dialogs.h"
#include "platform/pump.h"
#include "platform/text.h"

namespace client {
namespace {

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

}  // namespace

void TMainForm::btnVyhledatClick() {
  if (SearchDisabledByPolicy) {
    platform::MessageDlg(texts::kSearchDisabledByPolicy, platform::DialogType::Information);
    return;
  }
  StopRequested = false;
  // Settings that carry trust (the key, the server) were not read: nothing is fetched, and nothing is
  // written over a file that could not be read.
  if (!SettingsRead) {
    const std::string readError = SettingsReadError();
    if (!readError.empty()) {
      platform::MessageDlg(std::string(texts::kSearchWithoutSettings) + "\r" + readError,
                           platform::DialogType::Error);
      return;
    }
    if (!SaveLoadParams('L')) return;
  }
  SaveLoadParams('S');
  chlibxSeznamUpgr.Clear();
  chlibxStazeneUpg.Clear();

  int listed = 0;
  {
    SearchGuard guard(btnVyhledat);
    listed = SearchIndexes(nullptr);
  }

  if (listed > 0) {
    PageControl1.SetActivePage(&TabSheetDownload);
  } else {
    platform::MessageDlg(texts::kNoUpdates, platform::DialogType::Information);
    Close();
  }
}

int TMainForm::SearchIndexes(bool* allIndexesRead) {
  TVerzePgmuInfo info;
  ReadVersionInfo(platform::ProgramFilePath(), info);
  bool clientRead = false, moduleRead = false;
  const int clientPackages = ScanIndex(pkgstatus::kClientIndexName, NormalizeVersion(info.FileVersion), &clientRead);
  const int modulePackages = ScanIndex(pkgstatus::ModuleIndexName(ModuleCode), InstalledBuild, &moduleRead);
  if (allIndexesRead) *allIndexesRead = clientRead && moduleRead;
  return clientPackages + modulePackages;
}

int TMainForm::ScanIndex(const std::string& indexName, const std::string& installedBuild, bool* indexRead) {
  if (indexRead) *indexRead = false;
  const std::string fileName = platform::LowerAscii(indexName + platform::Trim(EditKeyWebUpdate.Text())) + ".ini";
  std::string text;
  if (!FetchIndex(fileName, text)) return 0;
  const bool signedIndexes = !PublicKey.empty();
  if (signedIndexes) {
    std::string signedText;
    if (!AcceptSignedIndex(fileName, text, signedText)) return 0;
    text.swap(signedText);
  }
  if (indexRead) *indexRead = true;

  IndexFile& index = CachedIndex(indexName);
  index.SetText(text);
  // Under a key a package is taken only from its own index, so that its build and hashes are the ones
  // of the index that listed it.
  const IndexWalk walk = WalkIndex(index, installedBuild, UpgradeDir, signedIndexes ? indexName : std::string(),
                                   [] { platform::ProcessMessages(); });
  for (const std::string& name : walk.foreignNames)
    LogMessage("Index", fileName + " lists the package " + name + " of another index; skipped");
  for (const std::string& name : walk.refusedNames)
    platform::MessageDlg(texts::kBadPackageNamePrefix + ("\"" + name + "\"") + texts::kBadPackageNameSuffix,
                         platform::DialogType::Error);
  for (const ListedPackage& package : walk.listed) {
    if (package.downloaded)
      chlibxStazeneUpg.AddItem(package.name);
    else
      chlibxSeznamUpgr.SetChecked(chlibxSeznamUpgr.AddItem(package.name), true);
  }
  return static_cast<int>(walk.listed.size());
}

IndexFile& TMainForm::CachedIndex(const std::string& indexName) {
  for (auto& entry : IndexCache)
    if (platform::SameTextAscii(entry.first, indexName)) return *entry.second;
  IndexCache.emplace_back(indexName, std::make_shared<IndexFile>());
  return *IndexCache.back().second;
}

}  // namespace client
