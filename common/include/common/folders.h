#pragma once
#include <string>

namespace photoline {

// Make the folder path (its parent must exist), or accept a real folder that
// is already there. A symbolic link at path is refused, never followed, even
// when it points to a folder, and so is anything else that is not a folder.
// False, with why set ("PATH is a symbolic link", "cannot create folder PATH:
// reason"), when the folder cannot be had.
bool makeOwnFolder(const std::string& path, std::string* why = nullptr);

}  // namespace photoline
