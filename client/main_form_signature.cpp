// The signed server index: with a public key set, an index counts only when the signature file beside
// it on the server verifies its bytes.
#include <string>

#include "client/main_form.h"
#include "client/texts.h"
#include "platform/crypto.h"
#include "platform/dialogs.h"
#include "platform/pump.h"
#include "upgrade_layout/index_checks.h"

namespace client {
namespace {

// A signature file is one short line; anything much longer is not one, and is not kept in memory.
constexpr size_t kMaxSignatureFileSize = 1024;

class SignatureSink : public net::BodySink {
 public:
  bool Write(const char* data, size_t size) override {
    if (text.size() + size > kMaxSignatureFileSize) return false;
    text.append(data, size);
    return true;
  }
  std::string text;
};

}  // namespace

bool TMainForm::IndexSignatureValid(const std::string& indexFileName, const std::string& indexText) {
  namespace crypto = platform::crypto;
  const std::string quotedIndex = "\"" + indexFileName + "\"";
  std::string publicKey;
  if (!crypto::Base64Decode(PublicKey, publicKey) || publicKey.size() != crypto::kPublicKeySize) {
    platform::MessageDlg(texts::kPublicKeyInvalidPrefix + quotedIndex + texts::kPublicKeyInvalidSuffix,
                         platform::DialogType::Error);
    return false;
  }

  platform::ProcessMessages();
  SignatureSink sink;
  const net::HttpResult result = Transfer(pkgstatus::IndexSignatureName(indexFileName), sink);
  if (!result.Ok()) {
    platform::MessageDlg(texts::kSignatureMissingPrefix + quotedIndex + texts::kSignatureMissingSuffix + "\r" +
                             result.errorText,
                         platform::DialogType::Error);
    return false;
  }
  std::string signature;
  if (!crypto::Base64Decode(sink.text, signature) || !crypto::Verify(publicKey, indexText, signature)) {
    platform::MessageDlg(texts::kSignatureInvalidPrefix + quotedIndex + texts::kSignatureInvalidSuffix,
                         platform::DialogType::Error);
    return false;
  }
  return true;
}

}  // namespace client
