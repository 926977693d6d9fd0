// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt painting surface, checked on the pixels of its image.
#include "platform/qt_surface.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPolygon>
#include <array>
#include <vector>

#include "render/sys3d.h"
#include "support/case_names.h"
#include "support/fake_toolkit.h"

namespace marlu::testing {
namespace {

constexpr std::uint32_t kFill = Rgb(200, 30, 10);
constexpr std::uint32_t kFore = Rgb(20, 220, 40);
const QRgb kQtFill = qRgb(200, 30, 10);
const QRgb kQtFore = qRgb(20, 220, 40);
const QRgb kBlack = qRgb(0, 0, 0);

// A right triangle with its right angle at (10, 10) and legs 50 pixels long.
constexpr ScreenPoint kTri[3] = {{10, 10}, {60, 10}, {10, 60}};

QImage Black(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::black);
  return img;
}

TEST(QtSurfaceTest, StartsAsTheWindowsBlackPicture) {
  QtSurface s;
  EXPECT_EQ(s.Size(), QSize(722, 578));
  EXPECT_EQ(s.Image().format(), QImage::Format_RGB32);
  EXPECT_EQ(s.Image(), Black(722, 578));
  EXPECT_TRUE(s.FillSolid());
}

struct FillCase {
  const char* name;
  bool solid;
  QRgb inside;
};

class QtSurfaceFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(QtSurfaceFillTest, FilledInTheFillColourOutlinedInTheForeColour) {
  QtSurface s;
  s.Clear();
  s.SetFillSolid(GetParam().solid);
  s.SetFillColor(kFill);
  s.SetForeColor(kFore);
  s.Polygon(kTri, 3);
  s.Refresh();
  const QImage& img = s.Image();
  EXPECT_EQ(img.pixel(20, 20), GetParam().inside);
  EXPECT_EQ(img.pixel(40, 20), GetParam().inside);
  EXPECT_EQ(img.pixel(10, 10), kQtFore);  // corners and edges
  EXPECT_EQ(img.pixel(35, 10), kQtFore);
  EXPECT_EQ(img.pixel(10, 35), kQtFore);
  EXPECT_EQ(img.pixel(50, 50), kBlack);  // beyond the long edge
  EXPECT_EQ(img.pixel(5, 5), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Styles, QtSurfaceFillTest,
                         ::testing::Values(FillCase{"Solid", true, kQtFill},
                                           FillCase{"Transparent", false, kBlack}),
                         testing::CaseName());

TEST(QtSurfaceTest, ClearBlackensAndRefreshShows) {
  QtSurface s;
  int shown = 0;
  s.SetRefreshCallback([&] { ++shown; });
  s.SetFillColor(kFill);
  s.SetForeColor(kFore);
  s.Polygon(kTri, 3);
  EXPECT_EQ(shown, 0);
  s.Refresh();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(s.Image().pixel(20, 20), kQtFill);
  s.Clear();
  s.Refresh();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(s.Image(), Black(722, 578));
}

TEST(QtSurfaceTest, ClearBlackensWhateverWasPaintedUpToTheEdges) {
  QtSurface s;
  int frames = 0;
  s.SetRefreshCallback([&] { ++frames; });
  const ScreenPoint shapes[][3] = {
      {{0, 0}, {721, 0}, {0, 577}},         // along the top and left edges
      {{721, 577}, {721, 0}, {0, 577}},     // along the right and bottom edges
      {{-5, 300}, {800, 310}, {360, -40}},  // reaching out of the picture
      {{-2000000000, -5}, {-1, 600}, {2000000000, 2000000000}},
      {{-50, -50}, {-10, -50}, {-30, -10}},  // wholly outside
      {{300, 200}, {300, 200}, {300, 200}},  // a dot
  };
  for (bool solid : {true, false}) {
    for (const auto& shape : shapes) {
      s.Clear();
      s.SetFillSolid(solid);
      s.SetFillColor(kFill);
      s.SetForeColor(kFore);
      s.Polygon(shape, 3);
      s.Refresh();
      s.Clear();
      s.Refresh();
      EXPECT_EQ(s.Image(), Black(722, 578)) << "solid " << solid << " from " << shape[0].X;
    }
  }
  EXPECT_EQ(frames, 24);
}

TEST(QtSurfaceTest, ReadingTheImageMidFrameFinishesWhatIsPainted) {
  QtSurface s;
  s.Clear();
  s.SetFillColor(kFill);
  s.SetForeColor(kFore);
  s.Polygon(kTri, 3);
  EXPECT_EQ(s.Image().pixel(20, 20), kQtFill);
  // Painting goes on after the read, on the same picture.
  const ScreenPoint moved[3] = {{110, 10}, {160, 10}, {110, 60}};
  s.SetFillColor(kFore);
  s.Polygon(moved, 3);
  s.Refresh();
  EXPECT_EQ(s.Image().pixel(20, 20), kQtFill);
  EXPECT_EQ(s.Image().pixel(120, 20), kQtFore);
}

TEST(QtSurfaceTest, ResizeGivesABlackPictureOfTheNewSize) {
  QtSurface s;
  s.Clear();
  s.SetFillColor(kFill);
  s.Polygon(kTri, 3);
  s.Resize(QSize(100, 80));
  EXPECT_EQ(s.Image(), Black(100, 80));
  // Corners far outside the picture are clipped.
  const ScreenPoint huge[3] = {{-2000000000, 40}, {2000000000, 40}, {50, 2000000000}};
  s.Clear();
  s.Polygon(huge, 3);
  s.Refresh();
  EXPECT_EQ(s.Image().pixel(50, 60), kQtFill);
  EXPECT_EQ(s.Image().pixel(50, 20), kBlack);
  s.Clear();
  EXPECT_EQ(s.Image(), Black(100, 80));
  // A window shrunk to nothing leaves nothing to paint on.
  s.Resize(QSize(0, 0));
  s.Clear();
  s.Polygon(kTri, 3);
  s.Refresh();
  EXPECT_TRUE(s.Image().isNull());
  s.Resize(QSize(64, 64));
  s.Clear();
  s.Polygon(kTri, 3);
  EXPECT_EQ(s.Image().pixel(20, 20), kQtFill);
}

TEST(QtSurfaceTest, ChangedAreaHoldsEveryPixelThatChanged) {
  // Frames as the engine paints them: clear, then triangles; the window shows only the changed
  // area of each, so every pixel that differs from the frame before must lie in it.
  struct Frame {
    bool solid;
    std::vector<std::array<ScreenPoint, 3>> triangles;
  };
  const std::vector<Frame> frames = {
      {true, {{{{10, 10}, {60, 10}, {10, 60}}}}},
      {true, {{{{12, 10}, {62, 12}, {10, 61}}}}},         // moved a little
      {true, {{{{150, 100}, {199, 100}, {150, 149}}}}},   // elsewhere, up to the corner
      {false, {{{{150, 100}, {199, 100}, {150, 149}}}}},  // outlined
      {true, {}},                                         // nothing
      {true, {{{{-50, -50}, {30, -20}, {-20, 40}}}, {{{90, 70}, {91, 70}, {90, 71}}}}},
      {true, {{{{-50, -50}, {-10, -50}, {-30, -10}}}}},  // wholly outside
  };
  const auto Bounds = [](const Frame& f) {
    QRect r;
    for (const auto& t : f.triangles) {
      QPolygon corners;
      for (const ScreenPoint& p : t) corners << QPoint(p.X, p.Y);
      r |= corners.boundingRect().adjusted(-2, -2, 2, 2);
    }
    return r & QRect(0, 0, 200, 150);
  };
  QtSurface s(QSize(200, 150));
  EXPECT_EQ(s.TakeChangedArea(), QRect(0, 0, 200, 150)) << "a new picture is all new";
  EXPECT_TRUE(s.TakeChangedArea().isEmpty()) << "nothing since";
  QImage before = s.Image().copy();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    s.Clear();
    s.SetFillSolid(frames[i].solid);
    s.SetFillColor(kFill);
    s.SetForeColor(kFore);
    for (const auto& t : frames[i].triangles) s.Polygon(t.data(), 3);
    s.Refresh();
    const QRect changed = s.TakeChangedArea();
    const QImage& after = s.Image();
    int outside = 0;
    int differing = 0;
    for (int y = 0; y < after.height(); ++y) {
      for (int x = 0; x < after.width(); ++x) {
        if (after.pixel(x, y) == before.pixel(x, y)) continue;
        ++differing;
        if (!changed.contains(x, y)) ++outside;
      }
    }
    EXPECT_EQ(outside, 0) << "frame " << i;
    // And no more than what this frame and the one before painted, give or take the outline.
    const QRect painted = Bounds(frames[i]) | (i > 0 ? Bounds(frames[i - 1]) : QRect());
    EXPECT_TRUE(painted.contains(changed) || changed.isEmpty()) << "frame " << i;
    EXPECT_EQ(differing > 0, !changed.isEmpty()) << "frame " << i;
    before = after.copy();
  }
  s.Resize(QSize(120, 90));
  EXPECT_EQ(s.TakeChangedArea(), QRect(0, 0, 120, 90));
}

TEST(QtSurfaceTest, EngineFrameLandsInTheImageInItsColours) {
  FakeToolkit toolkit;
  QtSurface s(QSize(200, 100));
  Sys3D sys(toolkit, s);
  sys.Init3D();
  sys.LightDir = {0, 0, 0};  // full colour
  sys.CenterX = 100;
  sys.CenterY = 50;
  ASSERT_TRUE(sys.BeginScene());
  sys.SetColor(255, 128, 0);
  sys.AddTriangle({-40, 30, 0}, {40, 30, 0}, {0, -30, 0});
  sys.DrawScene();
  EXPECT_EQ(s.Image().pixel(100, 40), qRgb(255, 128, 0));
  EXPECT_EQ(s.Image().pixel(100, 10), kBlack);

  s.SetFillSolid(false);
  ASSERT_TRUE(sys.BeginScene());
  sys.AddTriangle({-40, 30, 0}, {40, 30, 0}, {0, -30, 0});
  sys.DrawScene();
  EXPECT_EQ(s.Image().pixel(100, 40), kBlack);
  EXPECT_EQ(s.Image().pixel(100, 20), qRgb(255, 128, 0));  // the top edge, y = 50 - 30
}

}  // namespace
}  // namespace marlu::testing
