// Message maps: each class that handles messages lists them in a static table
// that chains to its base class's table. A message is looked up in the
// class's own table, then in each base table in turn; the first entry that
// matches handles it. The table does not say what happens to messages no
// entry takes: the window's default processing decides that (wnd.h).
//
// In a class:     DECLARE_MESSAGE_MAP()
// In its source:  BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//                     ON_WM_SYSCOMMAND()            // void OnSysCommand(UINT nID, LPARAM lParam)
//                     ON_BN_CLICKED(IDC_PRESS, &CMyDlg::OnPress)  // void OnPress()
//                 END_MESSAGE_MAP()
#pragma once

#include "handles.h"
#include "window_constants.h"

class CCmdTarget;

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;  // WM_COMMAND only: the notification code
    UINT nID;    // WM_COMMAND only: the control or command number
    // Calls the member handler on the target, which is of the table's class.
    LRESULT (*handler)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null at the root
    const AFX_MSGMAP_ENTRY* lpEntries;     // ends with an entry whose handler is null
};

// The root of everything that receives messages: windows and the application.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }
    static const AFX_MSGMAP* GetThisMessageMap();

    // Runs the first matching handler of the class's map chain and stores its
    // result; false when no entry matches.
    bool dispatch_message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

#define DECLARE_MESSAGE_MAP()                                                                      \
public:                                                                                            \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;

// The entries are captureless lambdas defined inside a static member of the
// class, so they may call its protected and private handlers.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }              \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                \
    {                                                                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                                          \
            {0, 0, 0, nullptr}                                                                     \
        };                                                                                         \
        static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries};                 \
        return &map;                                                                               \
    }

#define AFX_TARGET(t) static_cast<ThisClass*>(t)

// void OnSysCommand(UINT nID, LPARAM lParam)
#define ON_WM_SYSCOMMAND()                                                                         \
    {WM_SYSCOMMAND, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                       \
         AFX_TARGET(t)->OnSysCommand(UINT(w), l);                                                  \
         return 0;                                                                                 \
     }},

// void OnPaint()
#define ON_WM_PAINT()                                                                              \
    {WM_PAINT, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                                \
         AFX_TARGET(t)->OnPaint();                                                                 \
         return 0;                                                                                 \
     }},

// HCURSOR OnQueryDragIcon()
#define ON_WM_QUERYDRAGICON()                                                                      \
    {WM_QUERYDRAGICON, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                        \
         return reinterpret_cast<LRESULT>(AFX_TARGET(t)->OnQueryDragIcon());                       \
     }},

// void memberFxn(), for WM_COMMAND with the given notification code
#define ON_CONTROL(code, id, memberFxn)                                                            \
    {WM_COMMAND, UINT(code), UINT(id), [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {              \
         (AFX_TARGET(t)->*(memberFxn))();                                                          \
         return 0;                                                                                 \
     }},

// void memberFxn(), for a clicked button
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)

// void memberFxn(), for a command (a menu item or a button, code 0)
#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
