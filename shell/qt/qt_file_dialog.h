// The file-open dialog as Qt's own (not the desktop's native one, so that
// tests can drive it). Patterns of the original platform are kept in their
// meaning: they match case-insensitively, and "*.*" matches every name.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "renderer.h"

std::optional<std::string> run_file_dialog(const OpenFileRequest& request, QWidget* owner);

// "*.Txt;*.*" as Qt patterns: "*.Txt *".
QString qt_patterns(const std::string& patterns);
