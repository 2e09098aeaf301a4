// The programs' entry point: their own command line and the display check, then the framework.
#include "platform/ui/command_line.h"
#include "platform/ui/qt_window.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const std::string program = platform::ui::exeBaseName();
    if (const auto status = platform::ui::answerBeforeStart(argc, argv, program.c_str(), AfxProgramResources(),
                                                            platform::ui::displayEnvironmentFromProcess(),
                                                            stdout, stderr))
        return *status;
    return AfxWinMain(argc, argv);
}
