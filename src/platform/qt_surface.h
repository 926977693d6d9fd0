// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's persistent picture: the engine paints into a QImage, and the window shows that
// image whenever it repaints.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>

#include "render/draw_surface.h"

namespace marlu {

class QtSurface : public DrawSurface {
 public:
  static constexpr int kDefaultWidth = 722;
  static constexpr int kDefaultHeight = 578;

  QtSurface() : QtSurface(QSize(kDefaultWidth, kDefaultHeight)) {}
  explicit QtSurface(QSize size);
  ~QtSurface() override;
  QtSurface(const QtSurface&) = delete;
  QtSurface& operator=(const QtSurface&) = delete;

  void Clear() override;
  void SetFillColor(std::uint32_t color) override;
  void SetForeColor(std::uint32_t color) override;
  void SetFillSolid(bool solid) override;
  bool FillSolid() const override { return solid_; }
  void Polygon(const ScreenPoint* points, int count) override;
  // Finishes the picture and calls the refresh callback.
  void Refresh() override;

  // The window shows the finished frame from here.
  void SetRefreshCallback(std::function<void()> callback) { onRefresh_ = std::move(callback); }

  // The part of the picture that may differ from what was there when this was last asked: what
  // clears have blackened and what has been painted since. The window shows only this much.
  QRect TakeChangedArea();

  // Replaces the picture by a black one of the new size; the window redraws after every resize.
  // An empty size leaves nothing to paint on, and painting does nothing until the next resize.
  void Resize(QSize size);
  QSize Size() const { return image_.size(); }

  // The picture as painted so far. A painting still in progress is finished first, so the image
  // is complete and may be read, copied or drawn.
  const QImage& Image() const;

 private:
  // One painter stays active from the first drawing after a refresh until the next refresh, so
  // that a frame pays for QPainter::begin once and not once per triangle.
  bool BeginPainting();
  void EndPainting() const;

  QImage image_;
  mutable QPainter painter_;  // declared after image_: it ends before the image goes
  std::function<void()> onRefresh_;
  std::uint32_t fill_ = 0xFFFFFF;
  std::uint32_t fore_ = 0xFFFFFF;
  bool solid_ = true;
  // What the active painter holds, so that a triangle in the same colour as the last one does
  // not change the painter's state again.
  bool penSet_ = false;
  bool brushSet_ = false;
  std::uint32_t penColor_ = 0;
  std::uint32_t brushColor_ = 0;
  bool brushSolid_ = true;
  // What has been painted since the picture was last all black: a clear needs to blacken only
  // this much, usually a fraction of the window.
  QRect dirty_;
  // Changed since the last TakeChangedArea.
  QRect changed_;
};

}  // namespace marlu
