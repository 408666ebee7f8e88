// Qt's translations of its own texts and the filter of its font warnings,
// without a window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "qt_application_setup.h"

namespace {

std::vector<std::string> reached;

void record(QtMsgType, const QMessageLogContext&, const QString& message)
{
    reached.push_back(message.toStdString());
}

}  // namespace

TEST(QtApplicationSetup, DropsOnlyTheFontShapingWarnings)
{
    // The recorder goes in first: the filter passes messages on to the handler it finds installed,
    // and installing the recorder afterwards would replace the filter.
    qInstallMessageHandler(record);
    drop_font_shaping_warnings();
    // Installed twice, the filter must not hand messages to itself.
    drop_font_shaping_warnings();
    struct Row {
        const char* name;
        QtMsgType type;
        const char* message;
        bool reaches;
    };
    // A message is dropped when it is a warning and begins with the words, leading spaces aside.
    // The first row has two such spaces; the fourth has "font: " before the words and gets
    // through, as do the same words under another type.
    const Row rows[] = {
        {"shaping-warning-as-qt-prints-it", QtWarningMsg, "  OpenType support missing for \"Liberation Mono\", script 9",
         false},
        {"shaping-warning-of-an-unnamed-font", QtWarningMsg, "OpenType support missing for \"\", script 11", false},
        {"other-font-warning", QtWarningMsg, "QFont::setPointSize: Point size <= 0 (0)", true},
        {"same-words-not-at-the-start", QtWarningMsg, "font: OpenType support missing for \"X\", script 9", true},
        {"same-words-as-a-critical-message", QtCriticalMsg, "OpenType support missing for \"X\", script 9", true},
        {"same-words-as-information", QtInfoMsg, "OpenType support missing for \"X\", script 9", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reached.clear();
        qt_message_output(row.type, QMessageLogContext(), QString::fromUtf8(row.message));
        if (row.reaches)
            EXPECT_EQ(reached, std::vector<std::string>{row.message});
        else
            EXPECT_TRUE(reached.empty());
    }
    // Null puts Qt's own handler back, so later tests do not write into reached.
    qInstallMessageHandler(nullptr);
}

TEST(QtApplicationSetup, QtTextsFollowTheLocaleWhereDebianTranslatesThem)
{
    struct Row {
        const char* name;
        const char* locale;
        bool loaded;
        const char* cancel;  // Qt's text of a Cancel button
    };
    const Row rows[] = {
        {"german", "de_DE", true, "Abbrechen"},
        {"austrian-german-falls-back-to-german", "de_AT", true, "Abbrechen"},
        {"french", "fr_FR", true, "Annuler"},
        {"icelandic-has-no-translation", "is_IS", false, "Cancel"},
        {"c-locale", "C", false, "Cancel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // QCoreApplication keeps references to argc and argv, so they are declared before it and
        // outlive it.
        int argc = 1;
        char name[] = "qt_application_setup_test";
        char* argv[] = {name, nullptr};
        // One application per row: translators are installed in it and go away with it, so the
        // French row does not start with German loaded.
        QCoreApplication app(argc, argv);
        EXPECT_EQ(install_qt_translations(app, QLocale(QString::fromUtf8(row.locale))), row.loaded);
        // translate returns the source text where no translator knows it, which is why the rows
        // without a translation expect "Cancel".
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), row.cancel);
    }
}
