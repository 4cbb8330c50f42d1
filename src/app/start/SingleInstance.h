#pragma once

#include <QString>
#include <memory>

class QLockFile;

// One running program per application id and user: a lock file in the temporary folder named
// from a hash of the id. A lock left by a program that died is taken over. GUI thread.
class SingleInstance {
 public:
  explicit SingleInstance(const QString& appId);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process now holds the id; false when another running program does.
  bool tryAcquire();
  bool isHeld() const;

  // The lock file of an id for the current user.
  static QString lockPathFor(const QString& appId);

 private:
  std::unique_ptr<QLockFile> lock_;
};
