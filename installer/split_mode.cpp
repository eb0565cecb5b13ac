/*
 * Asks the user for a part size, rejects one that is not a positive whole number, and cuts Zip.zip
 * in the program's folder into numbered parts beside it. A dialog then reports success, too many
 * parts or the file error.
 */
#include "installer/split_mode.h"

#include "installer/split_join.h"
#include "installer/texts.h"
#include "platform/dialogs.h"
#include "platform/query_dialogs.h"
#include "platform/text.h"

namespace installer {

using platform::DialogType;
using platform::MessageDlg;

void SplitArchive(const std::string& programFile) {
  std::string answer = texts::kSplitProposal;
  if (!platform::InputQuery(texts::kSplitTitle, texts::kSplitPrompt, answer)) return;
  int partSize = 0;
  if (!platform::TryParseInt(platform::Trim(answer), partSize) || partSize <= 0) {
    MessageDlg(texts::kBadPartSize, DialogType::Error);
    return;
  }
  // The folder keeps its trailing backslash. With no backslash in programFile, npos + 1 wraps to
  // 0, so the folder is empty and the names stay relative.
  const std::string folder = programFile.substr(0, programFile.find_last_of('\\') + 1);
  std::string errorText;
  switch (SplitFile(folder + "Zip.zip", folder, partSize, errorText)) {
    case SplitResult::Done: MessageDlg(texts::kSplitDone, DialogType::Information); break;
    case SplitResult::TooManyParts: MessageDlg(texts::kTooManyParts, DialogType::Error); break;
    case SplitResult::FileError: MessageDlg(errorText, DialogType::Error); break;
  }
}

}  // namespace installer
