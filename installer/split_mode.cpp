// Split mode (SplitArchive): cutting "Zip.zip" beside the program into parts.
#include <string>

#include "installer/form1.h"
#include "installer/split_join.h"
#include "installer/texts.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/query_dialogs.h"
#include "platform/text.h"

namespace installer {

using platform::DialogType;
using platform::MessageDlg;

void TForm1::SplitArchive() {
  if (!SplitMode) return;
  std::string answer = texts::kSplitProposal;
  if (platform::InputQuery(texts::kSplitTitle, texts::kSplitPrompt, answer)) {
    int size = 0;
    PartSize = platform::TryParseInt(platform::Trim(answer), size) ? size : 0;
    if (PartSize <= 0) {
      MessageDlg(texts::kBadPartSize, DialogType::Error);
    } else {
      const std::string path = program_.ProgramFile();
      const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
      std::string errorText;
      switch (SplitFile(folder + "Zip.zip", folder, PartSize, errorText)) {
        case SplitResult::Done: MessageDlg(texts::kSplitDone, DialogType::Information); break;
        case SplitResult::TooManyParts: MessageDlg(texts::kTooManyParts, DialogType::Error); break;
        case SplitResult::FileError: MessageDlg(errorText, DialogType::Error); break;
      }
    }
  }
  Close();
}

}  // namespace installer
