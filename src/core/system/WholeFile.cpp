#include "core/system/WholeFile.h"

#include <QSaveFile>
#include <QString>

namespace zyr {

bool replaceFileWhole(const std::string& path, std::string_view bytes, FileAccess access) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Set on the new file before it takes the old one's place, so that it is never readable by
  // others.
  if (access == FileAccess::kOwnerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    file.cancelWriting();
    return false;
  }
  const qint64 size = static_cast<qint64>(bytes.size());
  if (file.write(bytes.data(), size) != size) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace zyr
