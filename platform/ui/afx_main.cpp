// The programs' entry point.
#include "platform/ui/winapp.h"

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
