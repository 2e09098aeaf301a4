// A small Win32 program that end-to-end tests run under the same wineserver as the programs:
// it finds their windows by caption, reads what they show and drives them with W messages.
// Usage: wine_probe COMMAND CAPTION [ARGUMENTS]; answers on standard output, JSON where it reads.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Passing -1 makes n count the terminator too, so "OK" gives 3 and the last resize cuts it back to
// 2. When the conversion fails n is 0, and the single character allocated here keeps that resize
// from going below zero.
std::wstring wide(const char* utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

// The length is passed explicitly, so no terminator is counted and nothing has to be trimmed.
// Empty text makes the call return 0 and yields an empty string.
std::string utf8(const std::wstring& text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Works on the UTF-8 bytes, so characters outside ASCII pass through unescaped, which JSON allows.
std::string json(const std::wstring& text)
{
    std::string out = "\"";
    for (char c : utf8(text)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// A program that is busy (inside a lookup, or starting) must not hold the probe: every message
// to another process has a deadline.
LRESULT ask(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    // The limit is 5000 milliseconds, and SMTO_ABORTIFHUNG gives up sooner on a hung receiver.
    // Failure returns 0, which callers cannot tell from a real answer of 0: a silent control reads
    // as empty or unchecked.
    if (!SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result))
        return 0;
    return LRESULT(result);
}

std::wstring textOf(HWND hwnd)
{
    const LRESULT n = ask(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(std::size_t(n) + 1, L'\0');
    // The size passed includes the terminator, while the count returned does not. The string is
    // then cut to what was copied, since WM_GETTEXTLENGTH may report more than the real length.
    const LRESULT copied = ask(hwnd, WM_GETTEXT, WPARAM(n + 1), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::size_t(copied > 0 ? copied : 0));
    return text;
}

// A top-level window's caption as the system keeps it, without a message to its owner.
std::wstring captionOf(HWND hwnd)
{
    wchar_t caption[256] = {};
    // At most 255 characters come back, so a longer caption is cut and cannot equal the full one
    // given on the command line.
    InternalGetWindowText(hwnd, caption, 256);
    return caption;
}

std::wstring classOf(HWND hwnd)
{
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

// Input and output of one EnumWindows pass. With owner set, the windows it owns are collected and
// caption is ignored; with owner null, the caption decides.
struct Search {
    std::wstring caption;
    HWND owner;
    std::vector<HWND> found;
};

BOOL CALLBACK collectTopLevel(HWND hwnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<Search*>(lParam);
    if (!IsWindowVisible(hwnd))
        return TRUE;
    // The caption must match exactly, including case. Ownership is tested one level deep, so a box
    // owned by another box is not listed under the first owner.
    if (search->owner ? GetWindow(hwnd, GW_OWNER) == search->owner : captionOf(hwnd) == search->caption)
        search->found.push_back(hwnd);
    return TRUE;
}

HWND findWindow(const wchar_t* caption)
{
    Search search{caption, nullptr, {}};
    // EnumWindows returns only after the last callback, so handing it the address of a local is
    // sound. If several windows share the caption, the first one enumerated wins.
    EnumWindows(&collectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found.empty() ? nullptr : search.found.front();
}

std::vector<HWND> ownedPopups(HWND owner)
{
    Search search{L"", owner, {}};
    EnumWindows(&collectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> children(HWND parent)
{
    std::vector<HWND> out;
    // Walks direct children only, in sibling order; windows nested inside a control are not
    // reported.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        out.push_back(child);
    return out;
}

HWND focusOf(HWND dialog)
{
    // Focus belongs to the thread that owns the dialog, so GetFocus in this process could not see
    // it. cbSize must be filled in first or the call fails.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info))
        return nullptr;
    HWND focus = info.hwndFocus;
    // Focus may sit deeper than the controls, as in one field of an IP address control. Climbing
    // to the dialog's direct child gives the window whose identifier the dialog knows.
    while (focus && GetParent(focus) != dialog)
        focus = GetParent(focus);
    return focus;
}

void dump(HWND dialog)
{
    RECT rect{};
    GetWindowRect(dialog, &rect);
    HWND focus = focusOf(dialog);
    // The temporary strings behind each c_str() live until the whole printf call ends. A focus of
    // 0 means that no control was found to hold it.
    std::printf("{\"caption\": %s, \"enabled\": %s, \"iconic\": %s, \"rect\": [%ld, %ld, %ld, %ld], "
                "\"focus\": %d, \"controls\": [",
                json(captionOf(dialog)).c_str(), IsWindowEnabled(dialog) ? "true" : "false",
                IsIconic(dialog) ? "true" : "false", long(rect.left), long(rect.top), long(rect.right),
                long(rect.bottom), focus ? GetDlgCtrlID(focus) : 0);
    const char* separator = "";
    for (HWND control : children(dialog)) {
        const std::wstring cls = classOf(control);
        LRESULT checked = 0;
        // Class names ignore case in Windows, hence _wcsicmp. Only buttons are asked for a check
        // state; other classes keep 0 and print false, as does a button in the indeterminate
        // state.
        if (_wcsicmp(cls.c_str(), L"Button") == 0)
            checked = ask(control, BM_GETCHECK, 0, 0);
        std::printf("%s{\"id\": %d, \"class\": %s, \"text\": %s, \"enabled\": %s, \"visible\": %s, \"checked\": %s",
                    separator, GetDlgCtrlID(control), json(cls).c_str(), json(textOf(control)).c_str(),
                    IsWindowEnabled(control) ? "true" : "false", IsWindowVisible(control) ? "true" : "false",
                    checked == BST_CHECKED ? "true" : "false");
        if (_wcsicmp(cls.c_str(), L"ListBox") == 0) {
            std::printf(", \"items\": [");
            const LRESULT count = ask(control, LB_GETCOUNT, 0, 0);
            // An error count of LB_ERR is -1, so the loop does not run and the list prints as
            // empty.
            for (LRESULT i = 0; i < count; ++i) {
                const LRESULT n = ask(control, LB_GETTEXTLEN, WPARAM(i), 0);
                // LB_GETTEXT takes no buffer size, so the length has to be asked first and one
                // character added for the terminator.
                std::wstring item(std::size_t(n > 0 ? n : 0) + 1, L'\0');
                const LRESULT copied = ask(control, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item.data()));
                item.resize(std::size_t(copied > 0 ? copied : 0));
                std::printf("%s%s", i ? ", " : "", json(item).c_str());
            }
            std::printf("]");
        }
        std::printf("}");
        separator = ", ";
    }
    std::printf("]}\n");
}

void dumpBoxes(HWND owner)
{
    std::printf("[");
    const char* separator = "";
    for (HWND box : ownedPopups(owner)) {
        // The system's message box keeps its text in the static 0xFFFF.
        HWND text = GetDlgItem(box, 0xFFFF);
        // owner_enabled tells whether the box blocks its owner, as a modal box disables it. A
        // child with either identifier makes icon true.
        std::printf("%s{\"caption\": %s, \"text\": %s, \"owner_enabled\": %s, \"icon\": %s}", separator,
                    json(captionOf(box)).c_str(), json(text ? textOf(text) : L"").c_str(),
                    IsWindowEnabled(owner) ? "true" : "false",
                    GetDlgItem(box, 0x0440) || GetDlgItem(box, 0x0014) ? "true" : "false");
        separator = ", ";
    }
    std::printf("]\n");
}

// Exit code 2 means a bad call, while main returns 1 when no window has the caption.
int usage()
{
    std::fputs("usage: wine_probe find|dump|boxes|close-boxes|click|command|settext|setaddress|syscommand "
               "CAPTION [ID [VALUE]]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    HWND window = findWindow(wide(argv[2]).c_str());
    if (!window) {
        std::fprintf(stderr, "no visible window captioned %s\n", argv[2]);
        return 1;
    }
    const int id = argc > 3 ? std::atoi(argv[3]) : 0;
    // Stays null when the window has no such control. The click, settext and setaddress branches
    // then do not match, and the run ends in usage().
    HWND control = argc > 3 ? GetDlgItem(window, id) : nullptr;
    if (command == "find") {
        std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    } else if (command == "dump") {
        dump(window);
    } else if (command == "boxes") {
        dumpBoxes(window);
    } else if (command == "close-boxes") {
        for (HWND box : ownedPopups(window))
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else if (command == "click" && control) {
        // Posted: a click that opens a message box would hold a sender until the box ends.
        PostMessageW(control, BM_CLICK, 0, 0);
    } else if (command == "command" && argc > 3) {
        // Needs no control: for an identifier that exists only in a menu, lParam is 0, just as a
        // menu sends it.
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
    } else if (command == "settext" && control && argc > 4) {
        ask(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide(argv[4]).c_str()));
    } else if (command == "setaddress" && control && argc > 4) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (std::sscanf(argv[4], "%u.%u.%u.%u", &a, &b, &c, &d) != 4)
            return usage();
        ask(control, IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
    } else if (command == "syscommand" && argc > 3) {
        // Base 0 accepts decimal and hexadecimal alike: 0xF060 and 61536 are the same command.
        PostMessageW(window, WM_SYSCOMMAND, WPARAM(std::strtoul(argv[3], nullptr, 0)), 0);
    } else {
        return usage();
    }
    std::fflush(stdout);
    return 0;
}
