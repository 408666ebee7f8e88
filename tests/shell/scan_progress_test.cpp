/*
 * Checks the wording of the scan's progress lines and the course of a scan run with a progress
 * window, without a real window or a real wait. A test makes a log and a script and gives both to
 * a fake renderer, which hands them on to the window it opens. The window records what it is asked
 * to do, and its wait() plays the user by releasing the scan or cancelling at a chosen call. Log
 * and script are held by reference, so they must be declared before the session that uses them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>

#include "renderer.h"
#include "scan_progress.h"
#include "win_app.h"

namespace {

// What the fake's windows were asked to do, seen from the test.
struct ProgressLog {
    int opened = 0;
    std::string caption;
    std::vector<ProgressLines> shown;
    int waits = 0;
    bool closed = false;
    // Atomic so that wake() can be counted from a thread other than the one in wait(). The other
    // fields have no such protection.
    std::atomic<int> wakes = 0;
};

// Stands for the user: waits as long as it is told, then cancels or not.
struct ProgressScript {
    // Waits are counted from 1, so the default of -1 never matches and the event does not happen.
    int release_scan_at_wait = -1;  // the wait (1-based) that lets the scan end
    int cancel_at_wait = -1;
    // A promise can be fulfilled only once. The window compares the count for equality, so it does
    // so at a single wait.
    std::promise<void> scan_may_end;
};

class FakeProgressWindow final : public ProgressPeer {
public:
    FakeProgressWindow(ProgressLog& log, ProgressScript& script) : log_(log), script_(script) {}
    // The log outlives the window and so can tell that it was closed. The line on stderr serves
    // the death test, whose child process has no other way to show its parent that the destructor
    // ran.
    ~FakeProgressWindow() override
    {
        log_.closed = true;
        std::fputs("progress window closed\n", stderr);
    }

    void show_lines(const ProgressLines& lines) override { log_.shown.push_back(lines); }
    // Ignores the time it is given and returns at once, so the tests run through the waits without
    // delay. A result of true means the user has cancelled.
    bool wait(std::chrono::milliseconds) override
    {
        ++log_.waits;
        if (log_.waits == script_.release_scan_at_wait)
            script_.scan_may_end.set_value();
        return log_.waits == script_.cancel_at_wait;
    }
    void wake() override { ++log_.wakes; }

private:
    ProgressLog& log_;
    ProgressScript& script_;
};

class FakeRenderer final : public Renderer {
public:
    FakeRenderer(ProgressLog& log, ProgressScript& script) : log_(log), script_(script) {}

    // A scan has no reason to open a dialog, so a call here fails the test that is running.
    std::unique_ptr<WindowPeer> create_dialog(const DialogTemplate&, const std::vector<ControlFace>&, HINSTANCE,
                                              WindowEvents&, WindowPeer*) override
    {
        ADD_FAILURE() << "the scan opened a dialog";
        return nullptr;
    }
    void message_box(const char*, const char*, WindowPeer*) override { ADD_FAILURE() << "the scan showed a message"; }
    std::optional<std::string> open_file(const OpenFileRequest&, WindowPeer*) override { return std::nullopt; }
    std::unique_ptr<ProgressPeer> open_progress(const char* caption, const ProgressLines& lines) override
    {
        ++log_.opened;
        log_.caption = caption;
        // The opening lines count as the first ones shown, so what show_lines() adds starts at
        // index 1.
        log_.shown.push_back(lines);
        return std::make_unique<FakeProgressWindow>(log_, script_);
    }

private:
    ProgressLog& log_;
    ProgressScript& script_;
};

// Counts that grow by one entry of 100 bytes each time they are read.
struct GrowingCounts {
    std::uint64_t reads = 0;
    // Values in braces are evaluated from left to right, so the bytes use the count already
    // raised: the first read gives 1 entry and 100 bytes, the second 2 and 200.
    ScanCounts operator()() { return {++reads, reads * 100, ""}; }
};

}  // namespace

TEST(ScanProgress, LinesNameTheFolderAndTheCounts)
{
    struct Row {
        const char* name;
        ScanCounts counts;
        const char* text;
    };
    // Units go by thousands, not by 1024. The unit is settled after rounding: 999,960 bytes are
    // 999.96 kB, which one decimal would turn into 1000.0 kB, so 1.0 MB is shown. The largest
    // 64-bit count, about 18.447 EB, still fits.
    const Row rows[] = {
        {"nothing-yet", {0, 0, ""}, "0 entries, 0 bytes"},
        {"one-of-each", {1, 1, ""}, "1 entry, 1 byte"},
        {"thousands-grouped", {246000, 999, ""}, "246,000 entries, 999 bytes"},
        {"kilobytes-with-one-decimal", {1234567, 1500, ""}, "1,234,567 entries, 1.5 kB"},
        {"rounding-moves-to-the-next-unit", {12, 999960, ""}, "12 entries, 1.0 MB"},
        {"gigabytes", {1000, 125000000000, ""}, "1,000 entries, 125.0 GB"},
        {"largest-count", {UINT64_MAX, UINT64_MAX, ""}, "18,446,744,073,709,551,615 entries, 18.4 EB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgressLines lines = scan_progress_lines("/home/anna", row.counts);
        EXPECT_EQ(lines.subject, "Scanning /home/anna");
        EXPECT_EQ(lines.counts, row.text);
    }
}

// A line feed is legal in a folder name and would push the counts out of place. It is shown as its
// symbol, both in the folder the scan starts from and in the one being read.
TEST(ScanProgress, FolderIsShownOnOneLine)
{
    EXPECT_EQ(scan_progress_lines("/tmp/a\nb", {}).subject, "Scanning /tmp/a\u240ab");
    EXPECT_EQ(scan_progress_lines("/tmp", {1, 1, "/tmp/a\nb"}).subject, "Scanning /tmp/a\u240ab");
}

// An empty current folder in the counts means that none is known yet, and the start folder is
// named instead.
TEST(ScanProgress, LinesNameTheFolderBeingReadOnceKnown)
{
    struct Row {
        const char* name;
        ScanCounts counts;
        const char* subject;
    };
    const Row rows[] = {
        {"none-known-yet-names-the-start", {0, 0, ""}, "Scanning /home/anna"},
        {"the-start-itself", {3, 10, "/home/anna"}, "Scanning /home/anna"},
        {"a-folder-deep-below", {900, 12000, "/home/anna/music/2024/live"}, "Scanning /home/anna/music/2024/live"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scan_progress_lines("/home/anna", row.counts).subject, row.subject);
    }
}

// The scan returns at once, so run_scan_with_progress must finish without calling open_progress().
TEST(ScanProgress, QuickScanShowsNoWindow)
{
    ProgressLog log;
    ProgressScript script;
    RendererSession session(std::make_unique<FakeRenderer>(log, script));
    bool scanned = false;
    run_scan_with_progress("/home/anna", GrowingCounts{}, [&] { scanned = true; });
    EXPECT_TRUE(scanned);
    EXPECT_EQ(log.opened, 0);
}

// The scan blocks on the future until the window's third wait fulfils the promise, so at least
// three waits are certain. More may follow before its end is noticed, hence the checks for "at
// least". The caption comes from the name given to the application object.
TEST(ScanProgress, LongScanShowsGrowingCountsAndClosesWhenItEnds)
{
    CWinApp app("Fermeda");
    ProgressLog log;
    ProgressScript script;
    script.release_scan_at_wait = 3;
    std::future<void> scan_may_end = script.scan_may_end.get_future();
    RendererSession session(std::make_unique<FakeRenderer>(log, script));
    bool scanned = false;
    run_scan_with_progress("/home/anna", GrowingCounts{}, [&] {
        scan_may_end.wait();
        scanned = true;
    });
    EXPECT_TRUE(scanned);
    EXPECT_EQ(log.opened, 1);
    EXPECT_EQ(log.caption, "Fermeda");
    EXPECT_TRUE(log.closed);
    ASSERT_GE(log.waits, 3);
    ASSERT_GE(log.shown.size(), 3u);
    EXPECT_EQ(log.shown[0].subject, "Scanning /home/anna");
    EXPECT_EQ(log.shown[0].counts, "1 entry, 100 bytes");
    EXPECT_EQ(log.shown[1].counts, "2 entries, 200 bytes");
    EXPECT_EQ(log.shown[2].counts, "3 entries, 300 bytes");
}

TEST(ScanProgressDeathTest, CancelEndsTheProgramWithStatusZeroAfterClosingTheWindow)
{
    // This style runs the test program afresh for the child instead of going on from a plain fork,
    // which matters for code that uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is anchored at both ends, so the closing line must be all that reaches stderr.
    // If the call returned, the extra line and the status 3 would each fail the test.
    EXPECT_EXIT(
        {
            ProgressLog log;
            ProgressScript script;
            script.cancel_at_wait = 2;
            RendererSession session(std::make_unique<FakeRenderer>(log, script));
            // Never ends by itself: only the cancel can end the program.
            std::promise<void> never;
            std::future<void> forever = never.get_future();
            run_scan_with_progress("/home/anna", GrowingCounts{}, [&] { forever.wait(); });
            std::fputs("the scan's caller went on\n", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "^progress window closed\n$");
}
