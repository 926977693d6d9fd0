// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drawing area's picture saved as a PNG file.

#include <QImage>
#include <string>

#include "common/text_files.h"
#include "common/toolkit.h"

namespace marlu {

// The first of "画像1.png", "画像2.png", ... that does not exist in `folder` (UTF-8); the first
// one when all of them do.
std::string DefaultPictureName(const TextFiles& files, const std::string& folder);

// Writes `image` as PNG to `path` (UTF-8), replacing a file of that name: through a temporary file
// renamed over the target, so a failure leaves no partial file and the old one intact. A failure
// shows "ファイルが保存できませんでした。". True when the file was saved.
bool SavePicture(ToolkitServices& toolkit, const TextFiles& files, const QImage& image,
                 const std::string& path);

}  // namespace marlu
