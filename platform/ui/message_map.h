// Static message maps as plain tables: each entry binds a message (and control) to a handler.
#pragma once

#include "platform/ui/winuser.h"

class CCmdTarget;

// Every entry's handler is a captureless lambda that casts the target back to its class.
using AFX_MSGHANDLER = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // 0 ends the table
    UINT nCode;     // WM_COMMAND: the notification code
    UINT nID;       // WM_COMMAND: first control or command identifier
    UINT nLastID;   // WM_COMMAND: last identifier of the range
    AFX_MSGHANDLER pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null at the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The first entry along the chain (derived map first) that matches, or null.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT nMessage, UINT nCode, UINT nID);

#define DECLARE_MESSAGE_MAP()                        \
protected:                                           \
    static const AFX_MSGMAP* GetThisMessageMap();    \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                    \
    {                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                   \
        using TheBaseClass = baseClass;                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                \
    {0, 0, 0, 0, nullptr}};                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                  \
    }

#define ON_CONTROL(wNotifyCode, id, memberFxn)                                 \
    {WM_COMMAND, UINT(wNotifyCode), UINT(id), UINT(id),                        \
     [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                            \
         static_cast<ThisClass*>(t)->memberFxn();                              \
         return 0;                                                             \
     }},

#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)

#define ON_WM_SYSCOMMAND()                                                     \
    {WM_SYSCOMMAND, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT { \
         static_cast<ThisClass*>(t)->OnSysCommand(UINT(w), l);                 \
         return 0;                                                             \
     }},

#define ON_WM_PAINT()                                                         \
    {WM_PAINT, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {        \
         static_cast<ThisClass*>(t)->OnPaint();                               \
         return 0;                                                            \
     }},

#define ON_WM_QUERYDRAGICON()                                                        \
    {WM_QUERYDRAGICON, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {       \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(t)->OnQueryDragIcon()); \
     }},
