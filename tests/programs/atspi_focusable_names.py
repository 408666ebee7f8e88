#!/usr/bin/python3
"""Lists, through AT-SPI as a screen reader sees them, every control of the
application's window titled TITLE that can take the focus, with its role and
name, and fails when one has no name or when no window with that title
appears within 20 s.

Usage: atspi_focusable_names.py TITLE
"""
import sys
import time

import pyatspi

title = sys.argv[1]


def window_titled():
    for app in pyatspi.Registry.getDesktop(0):
        for window in app or []:
            if window is not None and window.name == title:
                return window
    return None


deadline = time.monotonic() + 20
window = window_titled()
while window is None and time.monotonic() < deadline:
    time.sleep(0.2)
    window = window_titled()
if window is None:
    sys.exit("FAIL: no window titled %r over AT-SPI" % title)


def focusable(accessible):
    if accessible.getState().contains(pyatspi.STATE_FOCUSABLE):
        yield accessible
    for child in accessible:
        if child is not None:
            yield from focusable(child)


controls = list(focusable(window))
unnamed = 0
for control in controls:
    print("%s %r" % (control.getRoleName(), control.name))
    unnamed += not control.name.strip()
if not controls:
    sys.exit("FAIL: the window %r has no focusable control" % title)
if unnamed:
    sys.exit("FAIL: %d of %d focusable controls have no name" % (unnamed, len(controls)))
