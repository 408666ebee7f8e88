#include "dialog_driver.h"

#include <gtest/gtest.h>

#include <deque>

namespace dialog_driver {

namespace {

std::deque<std::function<void(ModalWindow&)>> scripts;

// Failures raised at a test's end still count against that test.
class LeftScriptsFail : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        EXPECT_EQ(pending_scripts(), 0) << "scripts queued for modal windows that never opened";
    }
};

}  // namespace

void on_next_modal(std::function<void(ModalWindow&)> script)
{
    const bool idle = scripts.empty();
    scripts.push_back(std::move(script));
    if (idle)
        watch_for_modal_windows();
}

int pending_scripts()
{
    const int pending = int(scripts.size());
    scripts.clear();
    return pending;
}

void run_script_for(ModalWindow& window, const OpenedWindow& opened)
{
    if (scripts.empty()) {
        ADD_FAILURE() << "a modal window opened with no script: \"" << window.caption() << '"';
        opened.cancel();
        return;
    }
    if (opened.wait_until_ready)
        opened.wait_until_ready();
    auto script = std::move(scripts.front());
    scripts.pop_front();
    script(window);
    if (opened.still_open()) {
        ADD_FAILURE() << "the script left \"" << window.caption() << "\" open";
        opened.cancel();
    }
}

void fail_tests_that_leave_scripts()
{
    // Appended after the result printer, so it runs before the printer
    // reports the test's end.
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftScriptsFail);
}

}  // namespace dialog_driver
