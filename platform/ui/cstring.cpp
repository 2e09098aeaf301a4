// CString: value semantics over std::string, printf-like formatting and string-table loading.
#include "platform/ui/cstring.h"

#include "platform/ui/resources.h"

#include <cstdarg>
#include <cstdio>

// Builds and changes the text held in m_str, turning a null pointer into empty text, or into no
// change for +=, before std::string sees it.
CString::CString(const char* psz) : m_str(psz ? psz : "") {}

CString::CString(const char* pch, int nLength)
    : m_str(pch && nLength > 0 ? std::string(pch, static_cast<std::size_t>(nLength)) : std::string())
{
}

CString& CString::operator=(const char* psz)
{
    m_str = psz ? psz : "";
    return *this;
}

CString& CString::operator+=(const CString& s)
{
    m_str += s.m_str;
    return *this;
}

CString& CString::operator+=(const char* psz)
{
    if (psz)
        m_str += psz;
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_str += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    return CString(a.m_str + b.m_str);
}

void CString::Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, taken before the
    // first call.
    va_copy(again, args);
    // Formats into a fresh buffer first: an argument may be this string's own text.
    const int length = std::vsnprintf(nullptr, 0, pszFormat, args);
    std::string result;
    if (length > 0) {
        result.resize(static_cast<std::size_t>(length));
        // The size passed includes the terminator, which lands on the string's own closing zero.
        // "%d" with 42 measures 2, so the limit is 3.
        std::vsnprintf(result.data(), result.size() + 1, pszFormat, again);
    }
    va_end(again);
    va_end(args);
    m_str = std::move(result);
}

BOOL CString::LoadString(UINT nID)
{
    const char* text = AfxFindString(nID);
    m_str = text ? text : "";
    // A string that exists but is empty also returns FALSE.
    return text && *text ? TRUE : FALSE;
}
