// render_template PROGRAM NUMBER OUT.png: draws dialog template NUMBER of
// PROGRAM (fermeda or tolvaruna) as the renderer lays it out, offscreen, and
// saves the client area as a PNG. Controls show the template's own texts;
// no program code runs.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fermeda_resources.h"
#include "dialog_navigation.h"
#include "renderer_factories.h"
#include "tolvaruna_resources.h"

namespace {

// Answers every callback with zero, false or an empty list, so the dialog is drawn with no program
// behind it and nothing reacts to what the window reports.
class NoEvents final : public WindowEvents {
public:
    LRESULT window_message(UINT, WPARAM, LPARAM) override { return 0; }
    bool key_pressed(const KeyPress&, int) override { return false; }
    void clicked(int) override {}
    void text_edited(int) override {}
    void text_restored(int) override {}
    void context_click(int, int) override {}
    std::vector<MenuEntry> system_menu_entries() override { return {}; }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s fermeda|tolvaruna NUMBER OUT.png\n", argv[0]);
        return 2;
    }
    // An unknown program name leaves the table null, and the next statement then skips the lookup,
    // so both a wrong name and a wrong number end in the same message. A NUMBER that is not
    // numeric becomes 0 through atoi and is looked up as that.
    const ResourceTable* table = std::strcmp(argv[1], "fermeda") == 0     ? &fermeda_resources
                                 : std::strcmp(argv[1], "tolvaruna") == 0 ? &tolvaruna_resources
                                                                          : nullptr;
    const DialogTemplate* dialog = table ? table->find_dialog(std::atoi(argv[2])) : nullptr;
    if (!dialog) {
        std::fprintf(stderr, "%s: no template %s in %s\n", argv[0], argv[2], argv[1]);
        return 1;
    }
    const char* out = argv[3];
    // Qt reads this variable when its application object is built, so it has to be set before the
    // renderer is made. It replaces any value the caller's environment had.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // An argument count of 1 shows Qt the program name alone, so it does not take this tool's own
    // arguments for options.
    RendererSession session(make_qt_renderer(1, argv, nullptr, nullptr, DisplayServer::Named));
    NoEvents events;
    // Declared after the session and the events object, so it is destroyed before both of them.
    const std::unique_ptr<WindowPeer> peer =
        renderer().create_dialog(*dialog, control_faces(dialog->controls), table, events, nullptr);
    auto* window = dynamic_cast<QWidget*>(peer.get());
    window->show();
    // Lets the events that show() has queued run before the picture is taken.
    QApplication::processEvents();
    if (!window->grab().save(QString::fromLocal8Bit(out), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], out);
        return 1;
    }
    std::printf("%s: %dx%d pixels\n", out, window->width(), window->height());
    return 0;
}
