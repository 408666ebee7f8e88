// The Qt font of a dialog template and the dialog units it gives. Fonts of
// the original platform that Linux lacks are replaced by close families
// Debian ships: "Courier New" by the metric-compatible "Liberation Mono"
// (fixed pitch, with FreeMono for the symbols of the shown text it lacks),
// "MS Sans Serif" by "Liberation Sans".
#pragma once

#include <QFont>

#include "dialog_units.h"
#include "resources.h"

QFont template_font(const DialogTemplate& dialog);
DialogUnits dialog_units_of(const QFont& font);
