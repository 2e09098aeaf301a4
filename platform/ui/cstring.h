// The framework's string: narrow UTF-8 text with value semantics.
#pragma once

#include "platform/windef.h"

#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* psz);  // null gives an empty string
    CString(const char* pch, int nLength);
    explicit CString(std::string s) : m_str(std::move(s)) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty() ? TRUE : FALSE; }
    void Empty() { m_str.clear(); }
    const char* GetString() const { return m_str.c_str(); }
    operator const char*() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    CString& operator=(const char* psz);
    CString& operator+=(const CString& s);
    CString& operator+=(const char* psz);
    CString& operator+=(char ch);
    friend CString operator+(const CString& a, const CString& b);

    // printf-like; pszFormat must be a literal of the program, never user text.
    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    // Loads a string of the current resource module; missing: empty and FALSE.
    BOOL LoadString(UINT nID);

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == std::string_view(b ? b : ""); }

private:
    std::string m_str;
};
