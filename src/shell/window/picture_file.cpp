// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window/picture_file.h"

#include <QBuffer>
#include <QByteArray>
#include <string_view>

#include "motions/pose_file.h"

namespace marlu {

std::string DefaultPictureName(const TextFiles& files, const std::string& folder) {
  constexpr int kMostTried = 9999;
  for (int i = 1; i <= kMostTried; ++i) {
    std::string name = "画像" + std::to_string(i) + ".png";
    if (!files.Exists(folder + "/" + name)) return name;
  }
  return "画像1.png";
}

bool SavePicture(ToolkitServices& toolkit, const TextFiles& files, const QImage& image,
                 const std::string& path) {
  // Encoded in memory first, so the file is written by the one replace-by-rename path that every
  // save of the program goes through.
  QByteArray png;
  bool saved = false;
  if (!image.isNull() && !path.empty()) {
    QBuffer buffer(&png);
    saved = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG") &&
            files.WriteReplacing(
                path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  }
  if (!saved) toolkit.ShowMessage(kSaveFailedMessage);
  return saved;
}

}  // namespace marlu
