/*
 * Decodes an icon group's XPM images afresh on each call; a null group gives a null result.
 */
#include "qt_icons.h"

#include "resources.h"

QIcon icon_of(HICON icon)
{
    QIcon result;
    if (icon) {
        for (const IconImage& image : icon->images)
            result.addPixmap(QPixmap(image.xpm));
    }
    return result;
}

QPixmap icon_pixmap(HICON icon, int width)
{
    if (!icon || icon->images.empty())
        return {};
    const IconImage* chosen = &icon->images.front();
    for (const IconImage& image : icon->images) {
        if (image.width == width)
            return QPixmap(image.xpm);
        // Tracks the fallback: with widths 16 and 32, a request for 48 gets 32.
        if (image.width > chosen->width)
            chosen = &image;
    }
    return QPixmap(chosen->xpm);
}
