/*
 * Gives the ZIP engine its callbacks: the pump processes pending window messages, and each
 * question becomes a Yes/No box.
 */
#include "installer/engine_wiring.h"

#include "platform/dialogs.h"
#include "platform/pump.h"

namespace installer {

unzip::EngineCallbacks EngineCallbacksForWindows() {
  unzip::EngineCallbacks callbacks;
  callbacks.pump = [] { platform::ProcessMessages(); };
  callbacks.askToContinue = [](const std::string& question) {
    const uint16_t answer = platform::LocalMessageDlg(
        question, platform::DialogType::Confirmation,
        platform::ButtonBit(platform::mrYes) | platform::ButtonBit(platform::mrNo), 0, platform::mrNo);
    // Any answer other than Yes counts as no.
    return answer == platform::mrYes;
  };
  return callbacks;
}

}  // namespace installer
