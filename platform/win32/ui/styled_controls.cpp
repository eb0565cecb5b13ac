// Styled label and picture buttons: the kit's static and button windows with their own font, colour,
// alignment and pictures.
#include <windows.h>

#include <commctrl.h>

#include "platform/ui/flat_button.h"
#include "platform/ui/glyph_button.h"
#include "platform/ui/styled_label.h"
#include "platform/win32/ui/fonts.h"
#include "platform/win32/ui/kit.h"

namespace platform::ui {

using win32::ui::Hwnd;

namespace {
void ChangeStyle(HWND hwnd, LONG_PTR remove, LONG_PTR add) {
  LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~remove) | add);
}

// One image per button state (normal, hot, pressed, disabled, defaulted, stylus hot) cut from the two
// glyphs of the bitmap: the second one for the disabled state, the first one for the rest.
void SetGlyphs(HWND button, int bitmapResource) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(win32::ui::Instance(), MAKEINTRESOURCEW(bitmapResource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  const int width = info.bmWidth / 2, height = info.bmHeight;
  HDC screen = GetDC(nullptr);
  HDC source = CreateCompatibleDC(screen);
  HGDIOBJ oldSource = SelectObject(source, bitmap);
  const COLORREF transparent = GetPixel(source, 0, height - 1);
  HIMAGELIST images = ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 6, 0);
  for (int state = 0; state < 6; ++state) {
    const int glyph = state == 3 ? 1 : 0;
    HBITMAP one = CreateCompatibleBitmap(screen, width, height);
    HDC target = CreateCompatibleDC(screen);
    HGDIOBJ oldTarget = SelectObject(target, one);
    BitBlt(target, 0, 0, width, height, source, glyph * width, 0, SRCCOPY);
    SelectObject(target, oldTarget);
    DeleteDC(target);
    ImageList_AddMasked(images, one, transparent);
    DeleteObject(one);
  }
  SelectObject(source, oldSource);
  DeleteDC(source);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  BUTTON_IMAGELIST list{};
  list.himl = images;
  list.margin = {6, 0, 0, 0};
  list.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
  SendMessageW(button, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
}
}  // namespace

StyledLabel::StyledLabel(Control* parent, std::string name, std::string caption, const Font& font,
                         Alignment alignment)
    : Label(parent, std::move(name), std::move(caption)), font_(font), alignment_(alignment) {
  HWND hwnd = Hwnd(*this);
  if (!hwnd) return;
  const LONG_PTR align = alignment == Alignment::Center ? SS_CENTER : alignment == Alignment::Right ? SS_RIGHT : SS_LEFT;
  // One line, clipped rather than wrapped, as the form designs' labels are (SS_CENTERIMAGE draws text
  // as a single line).
  ChangeStyle(hwnd, SS_NOPREFIX | SS_CENTER | SS_RIGHT, align | SS_CENTERIMAGE);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::ui::FontHandle(font)), TRUE);
  win32::ui::SetTextColorOf(hwnd, font.color);
}

void StyledLabel::SetFocusControl(Control* control) {
  focusControl_ = control;
  if (HWND hwnd = Hwnd(*this)) win32::ui::SetFocusTargetOf(hwnd, control ? Hwnd(*control) : nullptr);
}

GlyphButton::GlyphButton(Control* parent, std::string name, std::string caption, int bitmapResource,
                         const Font& font)
    : Button(parent, std::move(name), std::move(caption)), bitmapResource_(bitmapResource), font_(font) {
  if (HWND hwnd = Hwnd(*this)) {
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::ui::FontHandle(font)), TRUE);
    SetGlyphs(hwnd, bitmapResource);
  }
}

void GlyphButton::SetCancel(bool cancel) {
  cancel_ = cancel;
  // The dialog manager sends Esc to the command IDCANCEL of the window's direct child with that id.
  if (HWND hwnd = Hwnd(*this); hwnd && cancel) SetWindowLongPtrW(hwnd, GWLP_ID, IDCANCEL);
}

FlatButton::FlatButton(Control* parent, std::string name, std::string caption, const Font& font)
    : Button(parent, std::move(name), std::move(caption)), font_(font) {
  if (HWND hwnd = Hwnd(*this)) {
    ChangeStyle(hwnd, WS_TABSTOP, BS_FLAT);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::ui::FontHandle(font)), TRUE);
  }
}

}  // namespace platform::ui
