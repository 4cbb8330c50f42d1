#pragma once

#include <QString>
#include <memory>

class QLockFile;

// One running program per application id and user: a lock file named from a hash of the id, in
// the user's own runtime folder (XDG_RUNTIME_DIR) so that no other account can create it first
// and keep the program from starting; the temporary folder only when there is no such folder
// that is the user's alone. A lock left by a program that died is taken over. GUI thread.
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
  // The folder the lock files go into: XDG_RUNTIME_DIR when it is a folder owned by this user
  // that no one else may enter, else the temporary folder.
  static QString lockFolder();

 private:
  std::unique_ptr<QLockFile> lock_;
};
