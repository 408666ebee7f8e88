// Which renderer a start chooses, from surroundings the test makes up.
#include <gtest/gtest.h>

#include <string>

#include "renderer_choice.h"

namespace {

struct Surroundings {
    bool platform_named = false;
    bool wayland = false;
    bool x = false;
    bool terminal = false;
};

}  // namespace

TEST(RendererChoice, ADisplayThatAnswersElseTheTerminalElseNone)
{
    using Kind = RendererChoice::Kind;
    struct Row {
        const char* name;
        Surroundings around;
        bool terminal_asked;
        RendererChoice choice;
        std::string asked;  // the probes run, in order
    };
    const Row rows[] = {
        {"explicit-platform-wins-without-probing", {true, true, true, true}, false, {Kind::Graphical}, "p"},
        {"wayland-before-x", {false, true, true, true}, false, {Kind::Graphical, DisplayServer::Wayland}, "pw"},
        {"x-when-no-compositor-answers", {false, false, true, false}, false, {Kind::Graphical, DisplayServer::X11},
         "pwx"},
        {"silent-display-on-a-terminal-is-the-terminal", {false, false, false, true}, false, {Kind::Terminal},
         "pwxt"},
        {"no-display-no-terminal-is-none", {false, false, false, false}, false, {Kind::None}, "pwxt"},
        {"terminal-asked-where-a-display-answers", {true, true, true, true}, true, {Kind::Terminal}, "t"},
        {"terminal-asked-without-a-terminal-is-none", {false, false, true, false}, true, {Kind::None}, "t"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string asked;
        const StartSurroundings around{
            [&] { return asked += 'p', row.around.platform_named; },
            [&] { return asked += 'w', row.around.wayland; },
            [&] { return asked += 'x', row.around.x; },
            [&] { return asked += 't', row.around.terminal; },
        };
        EXPECT_EQ(choose_renderer(row.terminal_asked, around), row.choice);
        EXPECT_EQ(asked, row.asked);
    }
}
