// Pictures of icon groups for Qt: the XPM images of a group as pixmaps.
// The group stays in the program's resources; nothing here is cached.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "handles.h"

// Every image of the group, for the window manager to choose from.
QIcon icon_of(HICON icon);
// The image of the given width, else the largest.
QPixmap icon_pixmap(HICON icon, int width);
