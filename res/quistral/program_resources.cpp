// Quistral's resource module: its dialogs, string table, icon and version block.
#include "res/quistral/quistral_resource.h"

#include "platform/ui/winuser.h"

namespace {

const DialogTemplate* const kDialogs[] = {&kMainDialog, &kQuistralAboutBox};

const StringResource kStrings[] = {
    {IDS_ABOUTBOX, "&About Quistral..."},
    {IDP_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
};

const IconResource* const kIcons[] = {&kMainFrameIcon};

// kVersion, from version_block.json, which the Windows resource script is made from too.
#include "version_block.inc"

const ResourceModule kModule = {
    "Quistral",
    kDialogs,
    kStrings,
    kIcons,
    &kVersion,
    LANG_EN_US,
};

}  // namespace

const ResourceModule& AfxProgramResources()
{
    return kModule;
}
