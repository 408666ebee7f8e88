// The file-open dialog: the desktop's own chooser where the platform theme
// offers one (the portal, GNOME's or KDE's), else Qt's widget dialog, with
// the filters, directory and name the framework chose. Patterns match in
// every case on both; a typed name gets the default extension only when it
// does not exist as typed (file_name_rules.h). Neither reads nor writes
// Qt's settings file (qt_renderer.cpp keeps its settings away from disk).
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "renderer.h"

std::optional<std::string> run_file_dialog(const OpenFileRequest& request, QWidget* owner);
