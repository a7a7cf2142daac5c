#pragma once

// The palette's former name, still used by the manual connection dialog
// while that dialog is being rebuilt; new code includes gui/palette.h.
#include "gui/palette.h"

using CobotsColors = Palette;
