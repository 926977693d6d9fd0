// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/view_controls.h"

#include <algorithm>
#include <cmath>

#include "common/numtext.h"

namespace marlu {
namespace {

float WrapOnce(float angle) {
  if (angle > 360.0f) return angle - 360.0f;
  if (angle < 0.0f) return angle + 360.0f;
  return angle;
}

}  // namespace

void StartEngine(Sys3D& sys) {
  sys.LightDir = Point3D{-5, -1, 5};
  sys.Init3D();
  // After Init3D, which sets its own defaults for the first three.
  sys.ViewDistance = 10000;
  sys.Zoom = 0.3f;
  sys.Ambient = 0.05f;
  sys.LightFollowsView = true;
  sys.ViewTilt = 270;
}

void ChangeView(Sys3D& sys, int i) {
  double turnCos = std::cos(static_cast<double>(sys.ViewTurn) * kRadians);
  switch (i) {
    case 0:
      sys.ViewTilt = static_cast<float>(sys.ViewTilt - 10.0 * turnCos);
      break;
    case 1:
      sys.ViewTilt = static_cast<float>(sys.ViewTilt + 10.0 * turnCos);
      break;
    case 2:
      sys.ViewTurn = static_cast<float>(sys.ViewTurn + 10.0);
      break;
    case 3:
      sys.ViewTurn = static_cast<float>(sys.ViewTurn - 10.0);
      break;
    case 4:
      sys.ViewTurn = 0.0f;
      sys.ViewTilt = 270.0f;
      break;
    case 5:
      sys.Zoom = std::max(static_cast<float>(sys.Zoom / 1.25), kZoomMin);
      break;
    case 6:
      sys.Zoom = 0.3f;
      break;
    case 7:
      sys.Zoom = std::min(static_cast<float>(sys.Zoom * 1.25), kZoomMax);
      break;
    default:
      break;
  }
  sys.ViewTurn = WrapOnce(sys.ViewTurn);
  sys.ViewTilt = WrapOnce(sys.ViewTilt);
}

float WrapAngle(double degrees) {
  // No drag comes near; kept so that no angle ever leaves the range.
  if (!std::isfinite(degrees)) return 0.0f;
  if (degrees > 360.0) {
    double rest = std::fmod(degrees, 360.0);
    return static_cast<float>(rest == 0.0 ? 360.0 : rest);
  }
  if (degrees < 0.0) {
    // fmod keeps the sign: the rest lies in (-360, 0].
    double rest = std::fmod(degrees, 360.0);
    return static_cast<float>(rest == 0.0 ? 0.0 : rest + 360.0);
  }
  return static_cast<float>(degrees);
}

void DragView(Sys3D& sys, int dx, int dy) {
  const double turnCos = std::cos(static_cast<double>(sys.ViewTurn) * kRadians);
  // The side of the world's x axis that faces right: at turn 0 a higher tilt lifts the near side.
  const double side = turnCos >= 0.0 ? 1.0 : -1.0;
  const double turn = sys.ViewTurn + kDragDegreesPerPixel * dx;
  const double tilt = sys.ViewTilt - side * kDragDegreesPerPixel * dy;
  sys.ViewTurn = WrapAngle(turn);
  sys.ViewTilt = WrapAngle(tilt);
}

PanelLayout LayoutForOuterSize(int width, int height) {
  return PanelLayout{ToInt32(width / 2.0), ToInt32(height / 2.0), width - kPanelWidth - 10,
                     height - kPanelHeight - 30};
}

}  // namespace marlu
