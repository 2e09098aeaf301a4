// Program resources as data: dialog templates, string table, icons, version block.
#pragma once

#include "platform/windef.h"

#include <span>

struct DialogControl {
    int id;                   // IDC_STATIC (-1) for controls without one
    const char* windowClass;  // WC_BUTTON, WC_EDIT, WC_STATIC, WC_LISTBOX, WC_IPADDRESS
    const char* text;         // for an SS_ICON static: unused, see iconId
    DWORD style;              // the full style, WS_CHILD and WS_VISIBLE included
    DWORD exStyle;
    short x, y, cx, cy;       // dialog units
    UINT iconId = 0;          // SS_ICON: the icon resource by ordinal
};

struct DialogFont {
    const char* face;
    WORD pointSize;
    WORD weight;
    BYTE italic;
    BYTE charset;
};

struct DialogTemplate {
    UINT id;
    WORD language;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;  // dialog units
    const char* caption;
    DialogFont font;
    std::span<const DialogControl> controls;  // template order: tab and z order
};

struct StringResource {
    UINT id;
    const char* text;
};

struct IconImage {
    int width, height, bitsPerPixel;
    std::span<const unsigned char> png;  // the image as a PNG file
};

struct IconResource {
    UINT id;
    WORD language;
    std::span<const IconImage> images;
};

struct VersionString {
    const char* key;
    const char* value;
};

struct VersionInfo {
    WORD fileVersion[4];
    WORD productVersion[4];
    DWORD fileFlagsMask;
    DWORD fileFlags;
    DWORD fileOS;
    DWORD fileType;
    DWORD fileSubtype;
    DWORD fileDateMS, fileDateLS;
    const char* stringTableKey;  // "040904B0"
    std::span<const VersionString> strings;  // in block order
    WORD translationLanguage;
    WORD translationCodePage;
};

inline constexpr DWORD VOS__WINDOWS32 = 4;
inline constexpr DWORD VFT_APP = 1;

struct ResourceModule {
    const char* name;
    std::span<const DialogTemplate* const> dialogs;  // pointers: templates may live in other files
    std::span<const StringResource> strings;
    std::span<const IconResource* const> icons;
    const VersionInfo* version;
    WORD stringLanguage = 0x0409;
};

// Each program (and each test that needs one) defines its resources; a link-time seam.
const ResourceModule& AfxProgramResources();

// The module resources are loaded from; null restores AfxProgramResources(). Not owned.
const ResourceModule* AfxGetResourceHandle();
void AfxSetResourceHandle(const ResourceModule* module);

const DialogTemplate* AfxFindDialogTemplate(UINT id);
const char* AfxFindString(UINT id);  // null when missing
const IconResource* AfxFindIcon(UINT id);
