// Our template tables as the system's DLGTEMPLATEEX, built in memory for the indirect dialog calls.
#include "platform/ui/win32/win32_window.h"

#include <cstring>

namespace platform::ui::win32 {

namespace {

class TemplateWriter {
public:
    void word(WORD value) { m_words.push_back(value); }
    void dword(DWORD value)
    {
        word(WORD(value & 0xFFFF));
        word(WORD(value >> 16));
    }
    void shortValue(short value) { word(static_cast<WORD>(value)); }
    void text(const char* utf8)
    {
        for (wchar_t c : widen(utf8 ? utf8 : ""))
            word(WORD(c));
        word(0);
    }
    void alignToDword()
    {
        if (m_words.size() % 2 != 0)
            word(0);
    }
    std::vector<DWORD> finish()
    {
        alignToDword();
        std::vector<DWORD> out(m_words.size() / 2);
        std::memcpy(out.data(), m_words.data(), m_words.size() * sizeof(WORD));
        return out;
    }

private:
    std::vector<WORD> m_words;
};

}  // namespace

std::vector<DWORD> buildDialogTemplate(const DialogTemplate& tpl)
{
    TemplateWriter out;
    out.word(1);       // dlgVer
    out.word(0xFFFF);  // signature of the extended form
    out.dword(0);      // help identifier
    out.dword(tpl.exStyle);
    out.dword(tpl.style);
    out.word(WORD(tpl.controls.size()));
    out.shortValue(tpl.x);
    out.shortValue(tpl.y);
    out.shortValue(tpl.cx);
    out.shortValue(tpl.cy);
    out.word(0);  // no menu
    out.word(0);  // the dialog manager's own class
    out.text(tpl.caption);
    if (tpl.style & DS_SETFONT) {
        out.word(tpl.font.pointSize);
        out.word(tpl.font.weight);
        out.word(WORD(tpl.font.italic | (WORD(tpl.font.charset) << 8)));
        out.text(tpl.font.face);
    }
    for (const DialogControl& control : tpl.controls) {
        out.alignToDword();
        out.dword(0);  // help identifier
        out.dword(control.exStyle);
        out.dword(control.style);
        out.shortValue(control.x);
        out.shortValue(control.y);
        out.shortValue(control.cx);
        out.shortValue(control.cy);
        out.dword(DWORD(control.id));
        out.text(control.windowClass);
        // An icon static gets its picture from our resources once it exists.
        out.text((control.style & SS_TYPEMASK) == SS_ICON && std::strcmp(control.windowClass, WC_STATIC) == 0
                     ? ""
                     : control.text);
        out.word(0);  // no creation data
    }
    return out.finish();
}

}  // namespace platform::ui::win32
