// A scan run on a worker thread while the user-interface thread waits for
// it. A scan that ends within 400 ms shows nothing at all; a longer one
// shows a progress window titled by the application, naming the folder being
// read and the entries and bytes counted so far, refreshed five times a second, with
// Cancel. Cancel (or Escape, or closing it) ends the program at once with
// status 0: the scan is abandoned where it is and no further window opens.
// The window closes when the scan ends, before the caller goes on. Where no
// thread can be started, the scan runs on this thread, without a window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "progress_window.h"

struct ScanCounts {
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    std::string reading;  // the folder being read, empty when not known
};

inline constexpr std::chrono::milliseconds progress_threshold{400};
inline constexpr std::chrono::milliseconds progress_cadence{200};

// The window's text for a scan of folder that has come as far as counts:
// it names the folder being read, else folder; a folder's bytes are shown
// as a single-line box shows them.
ProgressLines scan_progress_lines(const std::string& folder, ScanCounts counts);

// Runs scan on a worker thread and returns when it has ended. counts is
// called on this thread while scan runs, so what it reads must be safe to
// read then.
void run_scan_with_progress(const std::string& folder, const std::function<ScanCounts()>& counts,
                            const std::function<void()>& scan);
