#include "scan_progress.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "renderer.h"
#include "shown_text.h"
#include "win_app.h"

namespace {

// 1234567 as "1,234,567".
std::string grouped(std::uint64_t number)
{
    std::string digits = std::to_string(number);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), 1, ',');
    return digits;
}

// Decimal units, as desktops count file sizes; one decimal from a kilobyte
// on, rounded before the unit is chosen so that no value reads "1000.0".
std::string byte_size(std::uint64_t bytes)
{
    if (bytes < 1000)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1000;
    std::size_t unit = 0;
    while (value >= 999.95 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

// What the scan and the waiting thread share.
struct ScanState {
    std::mutex mutex;
    std::condition_variable ended_signal;
    bool ended = false;
    ProgressPeer* window = nullptr;  // woken when the scan ends
};

}  // namespace

ProgressLines scan_progress_lines(const std::string& folder, ScanCounts counts)
{
    // A folder's name may hold any bytes, line breaks included: one line.
    const std::string& named = counts.reading.empty() ? folder : counts.reading;
    return {"Scanning " + shown_text(named.data(), int(named.size()), false),
            grouped(counts.entries) + (counts.entries == 1 ? " entry, " : " entries, ") + byte_size(counts.bytes)};
}

void run_scan_with_progress(const std::string& folder, const std::function<ScanCounts()>& counts,
                            const std::function<void()>& scan)
{
    ScanState state;
    // Joined on every way out but one: a cancel ends the process, scan and all.
    std::optional<std::jthread> worker;
    try {
        worker.emplace([&] {
            scan();
            const std::lock_guard lock(state.mutex);
            state.ended = true;
            if (state.window)
                state.window->wake();
            state.ended_signal.notify_one();
        });
    } catch (const std::system_error&) {
        // No thread to be had (a process or address-space limit): the scan
        // runs here, without a window to show its progress.
        scan();
        return;
    }

    {
        std::unique_lock lock(state.mutex);
        if (state.ended_signal.wait_for(lock, progress_threshold, [&] { return state.ended; }))
            return;
    }
    const CWinApp* app = AfxGetApp();
    std::unique_ptr<ProgressPeer> window =
        renderer().open_progress(app ? app->m_pszAppName : "", scan_progress_lines(folder, counts()));
    // The scan may wake the window until it is handed back here.
    const auto hand_over = [&](ProgressPeer* to_wake) {
        const std::lock_guard lock(state.mutex);
        state.window = to_wake;
        return state.ended;
    };
    while (!hand_over(window.get())) {
        if (window->wait(progress_cadence)) {
            hand_over(nullptr);
            window.reset();
            end_process(0);
        }
        window->show_lines(scan_progress_lines(folder, counts()));
    }
    hand_over(nullptr);
}
