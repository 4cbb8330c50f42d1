#pragma once

// Files written in one piece: the new contents go to a temporary file beside the old one, which
// takes the old one's place only when every byte is on disk, so that a failed write leaves the
// old file as it was and a reader never sees half a file. Any thread.

#include <string>
#include <string_view>

namespace zyr {

enum class FileAccess {
  kDefault,    // as the process's file-creation mask gives
  kOwnerOnly,  // 0600, set before a byte goes in: for files that hold accounts, keys or settings
};

// False when the file could not be written in full; the old one is then unchanged.
bool replaceFileWhole(const std::string& path, std::string_view bytes, FileAccess access);

}  // namespace zyr
