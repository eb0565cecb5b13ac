#include "platform/win32/ui/fonts.h"

#include <map>
#include <string>
#include <tuple>

#include "platform/win32/system/wide.h"

namespace platform::win32::ui {

HFONT FontHandle(const platform::ui::Font& font) {
  using Key = std::tuple<std::string, int, bool, bool>;
  static std::map<Key, HFONT> fonts;
  const Key key{font.face, font.height, font.bold, font.italic};
  if (auto found = fonts.find(key); found != fonts.end()) return found->second;
  LOGFONTW logFont{};
  logFont.lfHeight = -font.height;  // character height, as the form designs give it
  logFont.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  logFont.lfItalic = font.italic ? TRUE : FALSE;
  logFont.lfCharSet = EASTEUROPE_CHARSET;
  logFont.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(logFont.lfFaceName, Widen(font.face).c_str(), LF_FACESIZE);
  HFONT handle = CreateFontIndirectW(&logFont);
  fonts.emplace(key, handle);
  return handle;
}

void SetTextColorOf(HWND control, uint32_t color) {
  // Stored with a marker bit, so that black is told apart from no colour at all.
  SetPropW(control, L"ZorvoTextColor", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(color) | 0x1000000u));
}

void SetFocusTargetOf(HWND label, HWND target) { SetPropW(label, L"ZorvoFocusTarget", target); }

}  // namespace platform::win32::ui
