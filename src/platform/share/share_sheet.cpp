/*
 * Logs the picture's path and, if the sheet was made to, opens the folder holding it.
 */
#include "platform/share/share_sheet.h"

#include "engine/log.h"
#include "engine/web_open.h"

namespace share {

void DesktopShare::shareFile(const std::filesystem::path& file) {
  eng::logInfo("share: the picture is " + file.string());
  if (openFolder_) eng::openLocalFolder(file.parent_path());
}

}  // namespace share
