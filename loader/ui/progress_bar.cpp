#include "loader/ui/progress_bar.h"

#include <algorithm>

#include "platform/gui/canvas.h"

gui::Image ComposeProgressBar(const gui::Image& track, const gui::Image& fill, const gui::Image& frame,
                              int32_t progress) {
  const int w = frame.Width();
  const int h = frame.Height();
  gui::Image bar(w, h);
  if (bar.IsNull()) return bar;
  progress = std::clamp<int32_t>(progress, 0, 10000);
  gui::Canvas canvas(bar);
  // Rectangles as x, y, width, height (the drawing calls of the bar are given that way).
  canvas.DrawImage(track, gui::CRect(9, 10, 9 + w, 10 + 32));
  const int fillWidth = (w - 10) * progress / 10000;
  if (fillWidth > 0) canvas.DrawImage(fill, gui::CRect(9, 8, 9 + fillWidth, 8 + 32));
  canvas.DrawImage(frame, gui::CRect(0, 0, w, h));
  return bar;
}
