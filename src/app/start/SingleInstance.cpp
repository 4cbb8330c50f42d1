#include "app/start/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>

SingleInstance::SingleInstance(const QString& appId) : lock_(std::make_unique<QLockFile>(lockPathFor(appId))) {
  // A lock is stale only when its program is gone, never by age: a busy program keeps its id.
  lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire() { return lock_->isLocked() || lock_->tryLock(0); }

bool SingleInstance::isHeld() const { return lock_->isLocked(); }

QString SingleInstance::lockFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  struct stat info {};
  // The same test the desktop's own services make of the folder: ours, and closed to others.
  if (!runtime.isEmpty() && runtime.startsWith('/') && ::stat(runtime.constData(), &info) == 0 &&
      S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
    return QString::fromLocal8Bit(runtime);
  }
  return QDir::tempPath();
}

QString SingleInstance::lockPathFor(const QString& appId) {
  const QByteArray digest = QCryptographicHash::hash(appId.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
  return QDir(lockFolder())
      .filePath(QStringLiteral("movanta-%1-%2.lock").arg(::getuid()).arg(QString::fromLatin1(digest)));
}
