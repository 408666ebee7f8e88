// Where the icon of a minimized window is drawn: centred in the client area,
// rounding half a pixel up, in signed integers truncated toward zero. An icon
// wider than the area gets a negative origin (clipped when drawn).
#pragma once

struct IconOrigin {
    int x;
    int y;
};

constexpr IconOrigin centred_icon_origin(int client_width, int client_height, int icon_width, int icon_height)
{
    return {(client_width - icon_width + 1) / 2, (client_height - icon_height + 1) / 2};
}
