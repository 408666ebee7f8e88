// The opaque handles that dialog code passes around: icons, cursors and the
// device context of a paint. They name framework objects; nothing here owns
// or creates one.
#pragma once

#include <cstdint>

struct IconGroup;
class PaintSurface;

// An icon is its group in the program's resources: the renderer picks the
// picture of the size it needs.
using HICON = const IconGroup*;
// The drag cursor of a minimized window is its icon.
using HCURSOR = HICON;
// The device context of the paint in progress.
using HDC = PaintSurface*;

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
