// Lookup of dialog templates, strings and icons in the current resource module.
#include "platform/ui/resources.h"

namespace {
// Null means the program's own resources, which AfxGetResourceHandle then supplies.
const ResourceModule* g_resourceModule = nullptr;
}

const ResourceModule* AfxGetResourceHandle()
{
    return g_resourceModule ? g_resourceModule : &AfxProgramResources();
}

void AfxSetResourceHandle(const ResourceModule* module)
{
    g_resourceModule = module;
}

// Asks for the current module on each call, so a module set in between takes effect at once. An id
// missing there gives null, with no second search in the program's own resources.
const DialogTemplate* AfxFindDialogTemplate(UINT id)
{
    for (const DialogTemplate* dialog : AfxGetResourceHandle()->dialogs)
        if (dialog && dialog->id == id)
            return dialog;
    return nullptr;
}

const char* AfxFindString(UINT id)
{
    for (const StringResource& string : AfxGetResourceHandle()->strings)
        if (string.id == id)
            return string.text;
    return nullptr;
}

const IconResource* AfxFindIcon(UINT id)
{
    for (const IconResource* icon : AfxGetResourceHandle()->icons)
        if (icon && icon->id == id)
            return icon;
    return nullptr;
}
