// TermScreen: the stack of layers on the terminal (dialogs, menus, the
// message box, the file-open dialog), bottom first, drawn in that order, and
// the one place input is read. Each layer stands centred on the screen, or
// over the layer it belongs to; one larger than the screen is scrolled so
// that its focus and cursor stay in view. Resizes, stops and continues
// redraw everything; Ctrl+Z stops the program.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <list>

#include "term_canvas.h"
#include "term_terminal.h"

// What a layer is: a modal window, a menu that drops from one, or the
// progress window.
enum class LayerKind { Dialog, Message, FileDialog, Menu, Progress };

class TermLayer {
public:
    virtual ~TermLayer() = default;

    virtual LayerKind kind() const = 0;
    // Done with, whatever ended it: its run ends at once.
    virtual bool finished() const { return false; }
    // Lays the layer out for a screen of this size, before it is placed and
    // drawn there.
    virtual void fit(int, int) {}
    virtual int height() const = 0;
    virtual int width() const = 0;
    virtual void draw(Canvas& canvas) = 0;
    // What must be in view of a layer larger than the screen.
    virtual CellRect focus_area() const = 0;
    // Where the terminal's cursor shows, in the layer's cells.
    virtual std::optional<std::pair<int, int>> cursor() const = 0;

    // Where the layer stood at the last draw: its cell 0, 0 on the screen.
    int origin_row = 0;
    int origin_column = 0;
};

class TermScreen {
public:
    TermScreen(std::FILE* in, std::FILE* out);

    Terminal& terminal() { return terminal_; }

    // Handles one key, click or wheel turn (in screen cells); true when
    // that ends the layer's run.
    using Handler = std::function<bool(const InputEvent&)>;

    // Shows the layer over the one it belongs to (centred on it, or at
    // anchor, a cell of it; centred on the screen when over is null) and
    // hands it the input until its handler says it is done; then takes it
    // away.
    void run(TermLayer& layer, TermLayer* over, const Handler& handle,
             std::optional<std::pair<int, int>> anchor = std::nullopt);

    void draw();
    // Waits at most timeout_ms (-1: for ever) for input and hands it to the
    // top layer; false when none came. Resizes and continues redraw.
    bool dispatch_next(int timeout_ms);

    // Shows a layer that reads its own input (a progress window) until
    // hide; it draws over the others.
    void show(TermLayer& layer);
    void hide(TermLayer& layer);

    // The test driver's: whether the layer is on the screen now.
    bool shows(const TermLayer& layer) const;

    // Run each time a layer's run is about to wait for input, with that
    // layer and whether it is the first wait of its run (the test driver's
    // scripts run from here, inside the run they belong to).
    using IdleHandler = std::function<void(TermLayer& waiting, bool first_wait)>;
    void set_idle_handler(IdleHandler handler) { idle_ = std::move(handler); }

private:
    struct Shown {
        TermLayer* layer;
        TermLayer* over;
        const Handler* handle;
        std::optional<std::pair<int, int>> anchor;
        bool done = false;
    };
    void place(Shown& shown);

    Terminal terminal_;
    std::list<Shown> layers_;  // entries stay put while nested runs come and go
    IdleHandler idle_;
};
