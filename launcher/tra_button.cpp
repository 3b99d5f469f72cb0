#include "launcher/tra_button.h"

#include <algorithm>
#include <string>

#include "platform/gui/canvas.h"
#include "platform/gui/picture_pixels.h"
#include "platform/gui/resources.h"

using namespace gui;

CTraButton::CTraButton() = default;
CTraButton::~CTraButton() = default;

void CTraButton::LoadStateImage(UINT nID, int nState, int nWidth, int nHeight, std::string_view type) {
  if (nState < 0 || nState > 3) return;
  const std::string_view bytes = FindResource(nID, type);
  if (bytes.empty()) return;
  StraightPicture picture;
  if (!DecodePictureStraight(bytes, &picture)) return;

  const bool premultiply = type == RT_PNG && picture.bitsPerPixel == 32;
  if (premultiply) {
    for (uint32_t& p : picture.argb) {
      const uint32_t a = p >> 24;
      const uint32_t r = ((p >> 16) & 0xFF) * a / 255;
      const uint32_t g = ((p >> 8) & 0xFF) * a / 255;
      const uint32_t b = (p & 0xFF) * a / 255;
      p = (a << 24) | (r << 16) | (g << 8) | b;
    }
  } else {
    // Without an alpha channel the picture is drawn as it stands: opaque.
    for (uint32_t& p : picture.argb) p |= 0xFF000000u;
  }

  int width = nWidth;
  int height = nHeight;
  if (nWidth == 0 && nHeight == 0) {
    width = picture.width;
    height = picture.height;
  } else if (nHeight == 0) {
    height = picture.height;
  }

  StateSlot& slot = m_images[nState];
  slot.nWidth = width;
  slot.nHeight = height;
  slot.pImage.reset();
  auto image = std::make_unique<Image>(width, height);
  // A slot without area cannot hold a picture; it simply draws nothing.
  if (image->IsNull()) return;
  const int copyWidth = std::min(width, picture.width);
  const int copyHeight = std::min(height, picture.height);
  for (int y = 0; y < copyHeight; ++y) {
    for (int x = 0; x < copyWidth; ++x) {
      image->SetPixel(x, y, picture.argb[static_cast<size_t>(y) * picture.width + x]);
    }
  }
  slot.pImage = std::move(image);
}

int CTraButton::ChooseState(UINT itemState, bool bHover, bool bPressed) {
  if (itemState & ODS_DISABLED) return kDisabled;
  if (itemState & ODS_SELECTED) return kPressed;
  if (!bHover) return kNormal;
  if (bPressed) return kPressed;
  return kHover;
}

void CTraButton::DrawItem(DRAWITEMSTRUCT* dis) {
  if (!dis || !dis->hDC) return;
  Canvas& dc = *dis->hDC;
  const CRect rc = dis->rcItem;
  const int state = ChooseState(dis->itemState, m_bHover != 0, m_bPressed != 0);
  const StateSlot& slot = m_images[state];
  if (slot.pImage && !slot.pImage->IsNull()) {
    if (m_bStretch) {
      dc.DrawImage(*slot.pImage, rc);
    } else {
      const int left = rc.left + (rc.Width() - slot.nWidth) / 2;
      const int top = rc.top + (rc.Height() - slot.nHeight) / 2;
      dc.DrawImage(*slot.pImage, CRect(left, top, left + slot.nWidth, top + slot.nHeight));
    }
  }

  const std::string caption = GetWindowText();
  if (caption.find_first_not_of(' ') == std::string::npos) return;
  CRect textRect = rc;
  if (state == kPressed) textRect.OffsetRect(1, 1);
  const COLORREF old = dc.SetTextColor(state == kDisabled ? RGB(0x64, 0x64, 0x64) : RGB(0x1E, 0x1E, 0x1E));
  dc.DrawTextA(caption, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc.SetTextColor(old);
}

void CTraButton::PreSubclassWindow() {
  ModifyStyle(0, BS_OWNERDRAW);
  CButton::PreSubclassWindow();
}

void CTraButton::InvalidateParentArea() {
  CWnd* parent = GetParent();
  if (!parent || !IsWindow()) return;
  CRect area;
  GetWindowRect(&area);  // screen coordinates
  parent->ScreenToClient(&area);
  parent->InvalidateRect(&area, true);
}

void CTraButton::OnMouseMove(UINT flags, CPoint point) {
  CRect client;
  GetClientRect(&client);
  if (client.PtInRect(point)) {
    if (!(flags & MK_LBUTTON)) m_bPressed = 0;
    if (GetCapture() != this) SetCapture();
    if (m_bHover) {
      CButton::OnMouseMove(flags, point);
      return;
    }
    m_bHover = 1;
    SetFocus();
  } else {
    // While the left button is held the press keeps the mouse, so that coming back and
    // releasing over the button still clicks it, as with any push button.
    if (!(flags & MK_LBUTTON)) ReleaseCapture();
    m_bHover = 0;
  }
  Invalidate(true);
  InvalidateParentArea();
  CButton::OnMouseMove(flags, point);
}

void CTraButton::OnLButtonDown(UINT flags, CPoint point) {
  InvalidateParentArea();
  m_bPressed = 1;
  CButton::OnLButtonDown(flags, point);
}

void CTraButton::OnLButtonUp(UINT flags, CPoint point) {
  if (m_bPressed) {
    Invalidate(true);
    InvalidateParentArea();
    m_bPressed = 0;
  }
  m_bHover = 0;
  CButton::OnLButtonUp(flags, point);
}

bool CTraButton::OnEraseBkgnd(Canvas* dc) {
  if (GetStyle() & BS_OWNERDRAW) return true;
  return CButton::OnEraseBkgnd(dc);
}
