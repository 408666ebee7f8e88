// The file-open dialog as Qt's own (not the desktop's native one, so that
// tests can drive it), showing the filters, directory and name the framework
// chose. Patterns match without regard to case, as the framework asks.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "renderer.h"

std::optional<std::string> run_file_dialog(const OpenFileRequest& request, QWidget* owner);
