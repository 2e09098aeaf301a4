// The programs' own command line and the display check, answered before the toolkit starts.
#include "platform/ui/command_line.h"

#include "platform/ui/program_arguments.h"
#include "platform/ui/qt/qt_window.h"
#include "platform/ui/resources.h"

#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {
namespace {

// Decides whether a program may start its toolkit at all, and keeps the toolkit's start-up
// messages back until the start has gone well or failed. answerBeforeStart lets the command line
// answer first and then looks for a display; a value it returns is the exit status, and nullopt
// means go on. While a DisplayFailureGuard lives, guardHandler stores messages in g_held, and a
// fatal one ends the process with a single sentence drawn from them. The store and the previous
// handler are file-wide, so only one guard may live at a time.
bool isSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

void printNoDisplay(std::FILE* stream, const char* program, const std::string& reason)
{
    std::fprintf(stream, "%s: cannot open a display: %s; for a terminal use %s-cli\n", program, reason.c_str(),
                 program);
}

// What the guard holds back while the toolkit starts.
struct HeldMessage {
    QtMsgType type;
    int line;
    std::string category, file, function;
    QString text;
};

QtMessageHandler g_previousHandler = nullptr;
std::vector<HeldMessage> g_held;

bool isPlatformCategory(const char* category)
{
    return category != nullptr && std::string_view(category).starts_with("qt.qpa.");
}

// Why the start failed, in the toolkit's words: a plugin's failure to reach its display server.
std::string failureReason()
{
    // The first fitting message wins. A message under "qt.qpa.xcb" fits; one under "qt.qpa.plugin"
    // is passed over, as is one that is blank after trimming.
    for (const HeldMessage& m : g_held)
        if (isPlatformCategory(m.category.c_str()) && m.category != "qt.qpa.plugin" && !m.text.trimmed().isEmpty())
            return m.text.trimmed().toStdString();
    return "no platform plugin of the toolkit could start";
}

void guardHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // _Exit runs no destructors, so the guard never replays the held messages and the sentence
    // stands alone on stderr.
    if (type == QtFatalMsg) {
        printNoDisplay(stderr, exeBaseName().c_str(), failureReason());
        std::_Exit(1);
    }
    // The context's strings are copied because its pointers need not outlive this call; a null one
    // is kept as an empty string.
    g_held.push_back({type, context.line, context.category ? context.category : "", context.file ? context.file : "",
                      context.function ? context.function : "", text});
}

}  // namespace

std::optional<int> answerBeforeStart(int argc, const char* const* argv, const char* program,
                                     const ResourceModule& resources, const DisplayEnvironment& environment,
                                     std::FILE* out, std::FILE* err)
{
    const std::string terminalTool = std::string(program) + "-cli";
    // Arguments come before the display check, so a command line with an answer of its own gets it
    // without a display too.
    if (const std::optional<ArgumentAnswer> answer =
            answerArguments(argc, argv, program, resources, terminalTool.c_str())) {
        std::fputs(answer->out.c_str(), out);
        std::fputs(answer->err.c_str(), err);
        return answer->status;
    }
    // Without any of these the toolkit aborts; a person at a terminal deserves a sentence instead.
    if (!isSet(environment.display) && !isSet(environment.waylandDisplay) && !isSet(environment.qpaPlatform)) {
        printNoDisplay(err, program, "neither DISPLAY nor WAYLAND_DISPLAY is set");
        return 1;
    }
    return std::nullopt;
}

std::optional<int> answerBeforeStart(int argc, const char* const* argv)
{
    const std::string program = exeBaseName();
    const DisplayEnvironment environment{std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                         std::getenv("QT_QPA_PLATFORM")};
    return answerBeforeStart(argc, argv, program.c_str(), AfxProgramResources(), environment, stdout, stderr);
}

DisplayFailureGuard::DisplayFailureGuard()
{
    g_held.clear();
    g_previousHandler = qInstallMessageHandler(&guardHandler);
}

DisplayFailureGuard::~DisplayFailureGuard()
{
    qInstallMessageHandler(g_previousHandler);
    std::vector<HeldMessage> held;
    // The previous handler is back by now, so the replay goes to it and not into g_held. The local
    // list owns the strings to which each context only points.
    held.swap(g_held);
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
        qt_message_output(m.type, context, m.text);
    }
}

}  // namespace platform::ui
