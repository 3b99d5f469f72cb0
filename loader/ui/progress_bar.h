// The loader's progress bar, composed from its three pictures.
#pragma once

#include <cstdint>

#include "platform/gui/image.h"

// A W x H picture (W x H = the frame's size): the track scaled to (9, 10, W, 32), the fill
// scaled to (9, 8, (W - 10) * progress / 10000, 32), the frame over both at (0, 0, W, H).
// progress is 0..10000 (values outside are held to that range). Missing pictures draw
// nothing; without a frame the result is empty.
gui::Image ComposeProgressBar(const gui::Image& track, const gui::Image& fill, const gui::Image& frame,
                              int32_t progress);
