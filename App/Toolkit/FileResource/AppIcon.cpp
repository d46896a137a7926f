#include "Toolkit/FileResource/AppIcon.hpp"

#include <QFileInfo>
#include <QString>

#include <string>

#include "CommonCpp/Check.hpp"

namespace Main::Ui::FileResource {

ImageName GetAppIconImageName() { return ImageName("AppIcon64x64"); }

QIcon LoadAppIcon(Registry& registry) {
  std::string const file = registry.FileNameFromResourceName(GetAppIconImageName().ToString()).GetStdString();
  QString const base = QString::fromStdString(registry.GetResourcePath(Main::String(file + ".png")).GetStdString());
  QIcon icon;
  icon.addFile(base);
  // The 2x bitmap serves windows on dense screens and the desktop's larger views.
  QString const dense = base.left(base.size() - 4) + "@2x.png";
  if (QFileInfo(dense).isFile()) {
    icon.addFile(dense);
  }
  CHECK(!icon.availableSizes().isEmpty());
  return icon;
}

}  // namespace Main::Ui::FileResource
