#include "loader/shell/test_choice.h"

gui::CRect ChoiceButtonRect(const gui::CRect& R, gui::CSize testPicture, gui::CPoint base, gui::CSize bitmap) {
  if (testPicture.cx <= 0 || testPicture.cy <= 0) {
    return gui::CRect(gui::CPoint(R.left + base.x, R.top + base.y), bitmap);
  }
  const unsigned rw = static_cast<unsigned>(R.Width());
  const unsigned rh = static_cast<unsigned>(R.Height());
  const unsigned wt = static_cast<unsigned>(testPicture.cx);
  const unsigned ht = static_cast<unsigned>(testPicture.cy);
  const unsigned left = (static_cast<unsigned>(R.left + base.x)) * rw / wt;
  const unsigned top = (static_cast<unsigned>(R.top + base.y)) * rh / ht;
  const unsigned width = static_cast<unsigned>(bitmap.cx) * rw / wt;
  const unsigned height = static_cast<unsigned>(bitmap.cy) * rh / ht;
  return gui::CRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width),
                    static_cast<int>(top + height));
}
