// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/editor/figure_preview.h"

#include <QPainter>
#include <algorithm>

#include "render/sys3d.h"
#include "render/view_controls.h"

namespace marlu {

FigurePreview::FigurePreview(ToolkitServices& toolkit, const ChannelTable& table, QWidget* parent)
    : QWidget(parent),
      table_(table),
      surface_(QSize(260, 300)),
      sys_(std::make_unique<Sys3D>(toolkit, surface_)) {
  StartEngine(*sys_);
  robot_.table = table;
  setMinimumSize(160, 180);
}

FigurePreview::~FigurePreview() = default;

void FigurePreview::ShowPose(const std::array<std::uint8_t, kChannels>& pos) {
  // The channel table may have been read again since (start-up); reversal and trim as they are now.
  const ChannelTable::Column current = robot_.table.CurrentPos;
  robot_.table = table_;
  robot_.table.CurrentPos = current;
  bool changed = false;
  for (int n = 1; n <= kChannels; ++n) {
    // What Motion makes of the row's line: the low 8 bits of the servo position.
    const auto servo = static_cast<std::int16_t>(
        table_.ServoFromLogical(n, pos[static_cast<std::size_t>(n - 1)]) & 0xFF);
    auto& at = robot_.table.CurrentPos[n];
    changed = changed || at != servo;
    at = servo;
  }
  if (changed) Draw();
}

void FigurePreview::Draw() {
  // The main window's start view, scaled to this smaller picture.
  const QSize size = surface_.Size();
  sys_->CenterX = size.width() / 2;
  sys_->CenterY = size.height() / 2;
  sys_->Zoom = 0.3f *
               std::min(size.width() / static_cast<float>(QtSurface::kDefaultWidth),
                        size.height() / static_cast<float>(QtSurface::kDefaultHeight)) *
               1.3f;
  if (!sys_->BeginScene()) return;
  robot_.BuildRobot(*sys_, kFigureBase.X, kFigureBase.Y, kFigureBase.Z);
  sys_->DrawScene();
  update();
}

void FigurePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, surface_.Image());
}

void FigurePreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  surface_.Resize(QSize(std::max(1, width()), std::max(1, height())));
  Draw();
}

}  // namespace marlu
