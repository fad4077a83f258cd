#pragma once
#include <string>

namespace photoline {

// Make the folder path (its parent must exist), or accept a real folder that
// is already there. A symbolic link at path is refused, never followed, even
// when it points to a folder, and so is anything else that is not a folder.
// False, with why set ("PATH is a symbolic link", "cannot create folder PATH:
// reason"), when the folder cannot be had.
bool makeOwnFolder(const std::string& path, std::string* why = nullptr);

// The same, and the folder opened (O_DIRECTORY, O_NOFOLLOW): the descriptor
// (close it when done), or -1 with why set. Files written through
// folderPathOf(fd) land in that folder even when a link replaces its name
// meanwhile.
int openOwnFolder(const std::string& path, std::string* why = nullptr);

// A path that names the folder open at fd ("/proc/self/fd/N").
std::string folderPathOf(int fd);

}  // namespace photoline
