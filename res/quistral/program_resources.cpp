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

const VersionString kVersionStrings[] = {
    {"CompanyName", ""},
    {"FileDescription", "Quistral MFC Application"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "Quistral"},
    {"LegalCopyright", "Licensed under the MIT License."},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "Quistral.EXE"},
    {"ProductName", "Quistral Application"},
    {"ProductVersion", "1, 0, 0, 1"},
};

const VersionInfo kVersion = {
    {1, 0, 0, 1},
    {1, 0, 0, 1},
    0x3F,
    0,
    VOS__WINDOWS32,
    VFT_APP,
    0,
    0, 0,
    "040904B0",
    kVersionStrings,
    LANG_EN_US,
    0x04B0,
};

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
