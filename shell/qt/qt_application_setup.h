// What the Qt application gets before its first window: Qt's own texts in
// the user's language, and a standard error without Qt's font warnings.
// Neither touches the texts of the programs' templates, which stay as they
// are.
#pragma once

#include <QApplication>
#include <QLocale>
#include <memory>
#include <string>

// Loads Qt's translation of its own texts (file dialog, message-box buttons)
// for the locale from where Qt's translations are installed, owned by app.
// Returns false, changing nothing, where there is none for the locale.
bool install_qt_translations(QCoreApplication& app, const QLocale& locale);

// Drops the "OpenType support missing for ..." warnings that Qt prints, dozens
// a start, when an excerpt of binary bytes asks the fonts for scripts they do
// not shape; every other message goes on to the handler installed before.
void drop_font_shaping_warnings();

// Ends the process at once with status 1 after line and line_end, alone, on
// standard error; nothing is torn down, for where Qt's objects are not safe
// to. It allocates nothing, so it serves where memory has run out.
[[noreturn]] void end_with_line(const char* line, const char* line_end = "");

// The application, made with argc and argv. Where Qt cannot start on its
// display it would abort (SIGABRT): instead failure_line goes to standard
// error, alone, and the process ends with status 1; where memory runs out on
// the way, out_of_memory_line does. Qt's messages from the start are passed
// on only once it has started.
std::unique_ptr<QApplication> start_application(int& argc, char** argv, const std::string& failure_line,
                                               const std::string& out_of_memory_line);
