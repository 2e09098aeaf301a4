// The programs' own command line and the display check, answered before the toolkit starts.
#include "platform/ui/command_line.h"

#include "platform/ui/qt_window.h"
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

// Answers the command line and checks for a display before the toolkit starts, then covers the
// start itself. answerBeforeStart returns an exit status, or nothing when the program should go
// on; a variable that is null or empty counts as unset. DisplayFailureGuard swaps in a message
// handler that stores messages and turns a fatal one into a single line and status 1. The handler,
// the stored messages and the previous handler are globals, so guards must not overlap in time.
bool isSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

// The first entry with the key wins, and entries with a null key or value are skipped. A missing
// block or key gives an empty string, which productName takes as the sign to fall back to the
// module's name.
std::string versionString(const ResourceModule& resources, std::string_view key)
{
    if (resources.version == nullptr)
        return {};
    for (const VersionString& entry : resources.version->strings)
        if (entry.key != nullptr && entry.value != nullptr && key == entry.key)
            return entry.value;
    return {};
}

std::string productName(const ResourceModule& resources)
{
    std::string name = versionString(resources, "InternalName");
    if (name.empty() && resources.name != nullptr)
        name = resources.name;
    return name;
}

std::string productVersion(const ResourceModule& resources)
{
    if (resources.version == nullptr)
        return "unknown";
    const WORD* v = resources.version->productVersion;
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

void printNoDisplay(std::FILE* stream, const char* program, const std::string& reason)
{
    std::fprintf(stream, "%s: cannot open a display: %s; for a terminal use %s-cli\n", program, reason.c_str(),
                 program);
}

void printUsage(std::FILE* stream, const char* program)
{
    std::fprintf(stream, "Usage: %s [--help | --version]\n", program);
}

void printHelp(std::FILE* stream, const char* program, const std::string& name)
{
    printUsage(stream, program);
    std::fprintf(stream,
                 "Opens %s's dialog on the desktop. For a terminal, use %s-cli.\n"
                 "\n"
                 "  --help     print this help and exit\n"
                 "  --version  print the version and exit\n",
                 name.c_str(), program);
}

// What the guard holds back while the toolkit starts.
struct HeldMessage {
    QtMsgType type;
    int line;
    // Owned copies, because the context handed to a message handler holds bare pointers that need
    // not outlive the call.
    std::string category, file, function;
    QString text;
};

QtMessageHandler g_previousHandler = nullptr;
std::vector<HeldMessage> g_held;

// The final dot is part of the test: "qt.qpa.xcb" matches, "qt.qpa" alone does not.
bool isPlatformCategory(const char* category)
{
    return category != nullptr && std::string_view(category).starts_with("qt.qpa.");
}

// Why the start failed, in the toolkit's words: a plugin's failure to reach its display server.
std::string failureReason()
{
    // Takes the oldest message that fits. With one from qt.qpa.plugin followed by one from
    // qt.qpa.xcb, the second is reported; if only the plugin category spoke, the general sentence
    // below is used.
    for (const HeldMessage& m : g_held)
        if (isPlatformCategory(m.category.c_str()) && m.category != "qt.qpa.plugin" && !m.text.trimmed().isEmpty())
            return m.text.trimmed().toStdString();
    return "no platform plugin of the toolkit could start";
}

void guardHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Qt aborts once a handler returns from a fatal message, so this branch must not return. The
    // process ends at once, without destructors, and the held messages are dropped except for the
    // one quoted as the reason.
    if (type == QtFatalMsg) {
        printNoDisplay(stderr, exeBaseName().c_str(), failureReason());
        std::_Exit(1);
    }
    g_held.push_back({type, context.line, context.category ? context.category : "", context.file ? context.file : "",
                      context.function ? context.function : "", text});
}

}  // namespace

std::optional<int> answerBeforeStart(int argc, const char* const* argv, const char* program,
                                     const ResourceModule& resources, const DisplayEnvironment& environment,
                                     std::FILE* out, std::FILE* err)
{
    // Arguments come before the display check, so --help and --version also work where no display
    // exists.
    if (argc > 1) {
        const std::string_view argument = argv[1] != nullptr ? argv[1] : "";
        if (argc == 2 && argument == "--help") {
            printHelp(out, program, productName(resources));
            return 0;
        }
        if (argc == 2 && argument == "--version") {
            std::fprintf(out, "%s %s\n", productName(resources).c_str(), productVersion(resources).c_str());
            return 0;
        }
        // Only the first argument is judged: "--help x" is told that --help takes nothing further,
        // while "x --help" is told that 'x' is unknown.
        if (argc > 2 && (argument == "--help" || argument == "--version"))
            std::fprintf(err, "%s: %s takes no further arguments\n", program, argv[1]);
        else
            std::fprintf(err, "%s: unknown argument '%s'\n", program, argv[1] != nullptr ? argv[1] : "");
        printUsage(err, program);
        std::fprintf(err, "Try '%s --help' for more.\n", program);
        return 2;
    }
    // Without any of these the toolkit aborts; a person at a terminal deserves a sentence instead.
    if (!isSet(environment.display) && !isSet(environment.waylandDisplay) && !isSet(environment.qpaPlatform)) {
        // QT_QPA_PLATFORM alone is enough to go on, since a platform such as offscreen needs no
        // display server.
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
    // Emptied before the handler goes in, so that a failure is explained only by messages of this
    // start.
    g_held.clear();
    g_previousHandler = qInstallMessageHandler(&guardHandler);
}

DisplayFailureGuard::~DisplayFailureGuard()
{
    // The old handler must be back before the replay, because qt_message_output calls whichever is
    // installed; with the guard's own still in place the messages would be stored again instead of
    // shown.
    qInstallMessageHandler(g_previousHandler);
    std::vector<HeldMessage> held;
    held.swap(g_held);
    for (const HeldMessage& m : held) {
        // The context only points into m, which stays alive for the call below.
        const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
        qt_message_output(m.type, context, m.text);
    }
}

}  // namespace platform::ui
