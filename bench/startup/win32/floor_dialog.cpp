// The start-up floor on Windows: a bare modal dialog from an in-memory template, caption
// "Floor", with an OK and a Cancel button, and nothing else.
#include <windows.h>

#include <cstring>
#include <vector>

namespace {

INT_PTR CALLBACK floorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void put(std::vector<WORD>& t, const wchar_t* text)
{
    do
        t.push_back(static_cast<WORD>(*text));
    while (*text++ != 0);
}

void align(std::vector<WORD>& t)
{
    if (t.size() % 2 != 0)
        t.push_back(0);
}

void button(std::vector<WORD>& t, WORD id, const wchar_t* text, short x, short y, DWORD style)
{
    align(t);
    DLGITEMTEMPLATE item{style | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, x, y, 50, 14, id};
    const auto* words = reinterpret_cast<const WORD*>(&item);
    t.insert(t.end(), words, words + sizeof item / sizeof(WORD));
    t.push_back(0xFFFF);
    t.push_back(0x0080);  // button class
    put(t, text);
    t.push_back(0);  // no creation data
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    std::vector<WORD> t;
    DLGTEMPLATE dialog{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 2, 0, 0, 224, 120};
    const auto* words = reinterpret_cast<const WORD*>(&dialog);
    t.insert(t.end(), words, words + sizeof dialog / sizeof(WORD));
    t.push_back(0);  // no menu
    t.push_back(0);  // the dialog class
    put(t, L"Floor");
    t.push_back(8);
    put(t, L"MS Sans Serif");
    button(t, IDOK, L"OK", 166, 7, BS_DEFPUSHBUTTON);
    button(t, IDCANCEL, L"Cancel", 166, 24, BS_PUSHBUTTON);
    align(t);
    return static_cast<int>(DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                                    nullptr, floorProc, 0));
}
