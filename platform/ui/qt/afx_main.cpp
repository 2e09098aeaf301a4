// The programs' entry point: their own command line and the display check, then the framework.
#include "platform/ui/command_line.h"
#include "platform/ui/winapp.h"

int main(int argc, char** argv)
{
    if (const auto status = platform::ui::answerBeforeStart(argc, argv))
        return *status;
    return AfxWinMain(argc, argv);
}
