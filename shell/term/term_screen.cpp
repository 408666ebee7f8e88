/*
 * Keeps a stack of layers and runs modal loops that nest: a handler called from one run can start
 * another. Each pass of run draws the whole stack from the bottom up, calls the idle handler, then
 * waits in dispatch_next, which hands one event to the topmost entry. Drawing also decides each
 * layer's origin, so positions are current only after a draw.
 */
#include "term_screen.h"

#include <curses.h>

#include <algorithm>

TermScreen::TermScreen(std::FILE* in, std::FILE* out) : terminal_(in, out) {}

namespace {

// One axis of a layer's place: centred where it fits (over the centre of
// the layer it belongs to), else scrolled as little as keeps focus_start
// to focus_end, and then the cursor, in view.
int place_on_axis(int previous, int size, int screen, int centre, int focus_start, int focus_end, int cursor)
{
    // Size 10 on a screen of 24 with centre 12 starts at 12 - 5 = 7; near a border the clamp keeps
    // it wholly visible.
    if (size <= screen)
        return std::clamp(centre - size / 2, 0, screen - size);
    // A larger layer has an origin from screen - size up to 0. With size 40, screen 24, previous
    // origin 0 and focus 28 to 30, the end sticks out, so the origin becomes 24 - 30 = -6.
    int origin = std::clamp(previous, screen - size, 0);
    if (focus_end + origin > screen)
        origin = screen - focus_end;
    // Tested after the end, so a focus longer than the screen shows its start.
    if (focus_start + origin < 0)
        origin = -focus_start;
    if (cursor >= 0) {
        if (cursor + origin >= screen)
            origin = screen - 1 - cursor;
        if (cursor + origin < 0)
            origin = -cursor;
    }
    return std::clamp(origin, screen - size, 0);
}

}  // namespace

void TermScreen::place(Shown& shown)
{
    TermLayer& layer = *shown.layer;
    const CellRect focus = layer.focus_area();
    const std::optional<std::pair<int, int>> cursor = layer.cursor();
    int centre_row = LINES / 2;
    int centre_column = COLS / 2;
    if (shown.over) {
        centre_row = shown.over->origin_row + shown.over->height() / 2;
        centre_column = shown.over->origin_column + shown.over->width() / 2;
    }
    // The anchor counts only when the layer fits both ways, which also keeps the upper bounds of
    // the clamps from going below 0.
    if (shown.over && shown.anchor && layer.height() <= LINES && layer.width() <= COLS) {
        layer.origin_row = std::clamp(shown.over->origin_row + shown.anchor->first, 0, LINES - layer.height());
        layer.origin_column = std::clamp(shown.over->origin_column + shown.anchor->second, 0, COLS - layer.width());
        return;
    }
    layer.origin_row = place_on_axis(layer.origin_row, layer.height(), LINES, centre_row, focus.row, focus.bottom(),
                                     cursor ? cursor->first : -1);
    layer.origin_column = place_on_axis(layer.origin_column, layer.width(), COLS, centre_column, focus.column,
                                        focus.right(), cursor ? cursor->second : -1);
}

void TermScreen::draw()
{
    erase();
    // Bottom first, because place reads the origin of the layer underneath; fit comes before
    // place, which needs the final size.
    for (Shown& shown : layers_) {
        shown.layer->fit(LINES, COLS);
        place(shown);
        Canvas canvas(shown.layer->origin_row, shown.layer->origin_column, terminal_.utf8());
        shown.layer->draw(canvas);
    }
    curs_set(0);
    if (!layers_.empty()) {
        TermLayer& top = *layers_.back().layer;
        if (const std::optional<std::pair<int, int>> cursor = top.cursor()) {
            Canvas canvas(top.origin_row, top.origin_column, terminal_.utf8());
            canvas.place_cursor(cursor->first, cursor->second);
        }
    }
    refresh();
}

void TermScreen::run(TermLayer& layer, TermLayer* over, const Handler& handle,
                     std::optional<std::pair<int, int>> anchor)
{
    // The entry holds pointers, so layer and handler must outlive the run.
    layers_.push_back({&layer, over, &handle, anchor});
    auto shown = std::prev(layers_.end());
    struct Taken {
        TermScreen& screen;
        std::list<Shown>::iterator shown;
        ~Taken()
        {
            screen.layers_.erase(shown);
            // What the layer covered shows again.
            screen.terminal_.invalidate();
        }
    } taken{*this, shown};
    const auto running = [&] { return !shown->done && !layer.finished(); };
    for (bool first = true; running(); first = false) {
        draw();
        if (idle_)
            idle_(layer, first);
        // Asked again because the idle handler may have ended the layer, and this wait has no time
        // limit.
        if (running())
            dispatch_next(-1);
    }
}

void TermScreen::show(TermLayer& layer)
{
    // Static, since the entry keeps its address after show returns.
    static const Handler ignored = [](const InputEvent&) { return false; };
    layers_.push_back({&layer, nullptr, &ignored, std::nullopt});
}

void TermScreen::hide(TermLayer& layer)
{
    layers_.remove_if([&](const Shown& s) { return s.layer == &layer; });
    terminal_.invalidate();
}

bool TermScreen::shows(const TermLayer& layer) const
{
    return std::any_of(layers_.begin(), layers_.end(), [&](const Shown& s) { return s.layer == &layer && !s.done && !layer.finished(); });
}

bool TermScreen::dispatch_next(int timeout_ms)
{
    for (;;) {
        std::optional<InputEvent> event = terminal_.read(timeout_ms);
        if (!event)
            return false;
        if (event->type == InputEvent::Type::Resize || event->type == InputEvent::Type::Redraw) {
            draw();
            continue;
        }
        // Raw mode delivers Ctrl+Z as a key instead of a stop signal.
        if (event->type == InputEvent::Type::Key && event->ctrl && event->text == "z") {
            terminal_.suspend();
            draw();
            continue;
        }
        if (layers_.empty())
            return true;
        // This reference survives runs nested inside the handler, as list entries don't move.
        Shown& top = layers_.back();
        if ((*top.handle)(*event))
            top.done = true;
        else
            draw();
        return true;
    }
}
