// Where the test-version choice buttons go over the test picture.
#pragma once

#include "platform/gui/geometry.h"

// The button made from a bw x bh bitmap at the base point (bx, by) of a Wt x Ht test picture
// drawn into R: left = (R.left + bx) * R.width / Wt, top = (R.top + by) * R.height / Ht,
// width = bw * R.width / Wt, height = bh * R.height / Ht, in unsigned arithmetic with each
// division truncating. A test picture without size (it did not load) gives no scale: the
// button is then placed at R's corner + the base point in the bitmap's own size, so that the
// question can still be answered.
gui::CRect ChoiceButtonRect(const gui::CRect& R, gui::CSize testPicture, gui::CPoint base, gui::CSize bitmap);
