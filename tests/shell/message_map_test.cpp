/*
 * Sends messages straight to command targets, without a window, and checks which handler their
 * message maps pick. The derived map names the base as its parent, so a lookup tries the derived
 * entries first and goes on to the base ones. Handlers append to one shared trace, so a test
 * clears it before a dispatch whose trace it compares.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework.h"

namespace {

// Each handler leaves its name, so a test sees which one ran.
std::string trace;

class BaseTarget : public CCmdTarget {
public:
    afx_msg void OnSysCommand(UINT nID, LPARAM) { trace += "base-syscommand:" + std::to_string(nID); }
    afx_msg void OnFirst() { trace += "base-first"; }
    afx_msg void OnSecond() { trace += "base-second"; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseTarget, CCmdTarget)
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(1000, &BaseTarget::OnFirst)
    ON_COMMAND(1001, &BaseTarget::OnSecond)
END_MESSAGE_MAP()

class DerivedTarget : public BaseTarget {
public:
    DECLARE_MESSAGE_MAP()
protected:
    afx_msg void OnFirst() { trace += "derived-first"; }
    afx_msg void OnPaint() { trace += "derived-paint"; }
    // The number stands for no real cursor; it is merely compared with the result.
    afx_msg HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(0x1234); }
};

BEGIN_MESSAGE_MAP(DerivedTarget, BaseTarget)
    ON_BN_CLICKED(1000, &DerivedTarget::OnFirst)  // protected: the map may call it
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

}  // namespace

TEST(MessageMap, OwnEntriesFirstThenTheBaseChain)
{
    struct Row {
        const char* name;
        UINT message;
        WPARAM wParam;
        bool handled;
        const char* trace;
    };
    // MAKEWPARAM puts the control's number in the low word and the notification code in the high
    // word. BN_CLICKED is 0, so the ON_COMMAND entry for 1001 matches a click too, while code 1
    // from control 1000 matches nothing. 0x0011 is traced in decimal, hence 17.
    const Row rows[] = {
        {"derived-entry-hides-base-entry", WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), true, "derived-first"},
        {"base-entry-reached-through-chain", WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), true, "base-second"},
        {"system-command-with-its-number", WM_SYSCOMMAND, 0x0011, true, "base-syscommand:17"},
        {"paint", WM_PAINT, 0, true, "derived-paint"},
        {"command-of-no-entry", WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED), false, ""},
        {"other-notification-code", WM_COMMAND, MAKEWPARAM(1000, 1), false, ""},
        {"message-of-no-entry", WM_ICONERASEBKGND, 0, false, ""},
    };
    DerivedTarget target;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        trace.clear();
        LRESULT result = 0;
        EXPECT_EQ(target.dispatch_message(row.message, row.wParam, 0, result), row.handled);
        EXPECT_EQ(trace, row.trace);
    }
}

TEST(MessageMap, HandlerResultIsReturned)
{
    DerivedTarget target;
    LRESULT result = 0;
    ASSERT_TRUE(target.dispatch_message(WM_QUERYDRAGICON, 0, 0, result));
    EXPECT_EQ(result, 0x1234);
}

TEST(MessageMap, BaseObjectSeesOnlyItsOwnMap)
{
    BaseTarget target;
    trace.clear();
    LRESULT result = 0;
    EXPECT_TRUE(target.dispatch_message(WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), 0, result));
    EXPECT_EQ(trace, "base-first");
    // The paint entry is in the derived map, which a base object does not look at.
    EXPECT_FALSE(target.dispatch_message(WM_PAINT, 0, 0, result));
}
