// The Win32 face's internal calls between its parts: text at the W edge, wrappers of window
// handles, the dialog procedure, templates in memory.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resources.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui::win32 {

// UTF-8 inside, UTF-16 at the system's W functions.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

std::string windowText(HWND hwnd);
void setWindowText(HWND hwnd, const char* utf8);

// The wrapper attached to a window by Attach or by the dialog procedure, or null.
CWnd* attachedWnd(HWND hwnd);
void attachWnd(HWND hwnd, CWnd* wnd);
void detachWnd(HWND hwnd);
// Releases the temporary wrappers of windows that no longer exist.
void dropDeadTemporaries();

// The dialog procedure every template dialog runs with; lParam of its creation is the CDialog.
INT_PTR CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The window procedure the dialog had before ours took it over: the dialog manager's own.
LRESULT callDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A DLGTEMPLATEEX with its items, DWORD-aligned, ready for the indirect dialog calls.
std::vector<DWORD> buildDialogTemplate(const DialogTemplate& tpl);

// Holds the dialog's radio buttons to their template's tab stops, whatever a check does to them.
void keepTemplateTabStops(HWND dialog, const DialogTemplate& tpl);

// Centres a dialog that OnInitDialog left hidden and unmoved, as the framework does.
void centreDialog(HWND dialog, const DialogTemplate& tpl, HWND owner);

// The common control classes (SysIPAddress32 among them), registered once.
void registerCommonControls();
HINSTANCE instance();

// Hands a paint operation to the recorder, when one is set.
void recordPaint(const PaintOp& op);

std::string exePath();
std::string baseNameOf(const std::string& path);  // no directory, no extension
std::string exeBaseName();

}  // namespace platform::ui::win32
