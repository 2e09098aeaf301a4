// The programs' own command line on Win32: the answer goes to the console or file the program was
// started with, and into a message box when it has none, as a GUI program's user sees it.
#include "platform/ui/command_line.h"

#include "platform/ui/program_arguments.h"
#include "platform/ui/resources.h"
#include "platform/ui/win32/win32_window.h"

namespace platform::ui {

namespace {

bool writeTo(HANDLE handle, const std::string& text)
{
    if (text.empty())
        return true;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = win32::widen(text);
        DWORD written = 0;
        return WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr) != FALSE;
    }
    DWORD written = 0;
    return WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr) != FALSE && written == text.size();
}

bool usable(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A GUI program has standard handles only when its starter gave it some (a pipe, a file, the
// console of a shell that waits for it); else the console of the parent, if there is one.
bool answerOnConsole(const ArgumentAnswer& answer)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (!usable(answer.err.empty() ? out : err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr);
        err = out;
    }
    const bool outReady = answer.out.empty() || usable(out);
    const bool errReady = answer.err.empty() || usable(err);
    if (!outReady || !errReady)
        return false;
    return writeTo(out, answer.out) && writeTo(err, answer.err);
}

}  // namespace

std::optional<int> answerBeforeStart(int argc, const char* const* argv)
{
    const std::string program = win32::exeBaseName();
    const std::optional<ArgumentAnswer> answer =
        answerArguments(argc, argv, program.c_str(), AfxProgramResources(), nullptr);
    if (!answer)
        return std::nullopt;
    if (!answerOnConsole(*answer)) {
        const std::wstring text = win32::widen(answer->out + answer->err);
        const std::wstring caption = win32::widen(program);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(),
                    MB_OK | (answer->status == 0 ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
    }
    return answer->status;
}

}  // namespace platform::ui
