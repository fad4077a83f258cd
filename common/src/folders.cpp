// Folders the line writes into, made without following links.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/folders.h"

namespace photoline {

// Succeeds for a folder just made and for one already there. Only the last component is made, so a
// missing parent fails with the system's reason.
bool makeOwnFolder(const std::string& path, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  if (path.empty()) return fail("cannot create folder: no name");
  // mkdir never follows a link at its last component: a planted link is EEXIST.
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // Saved before lstat can change errno, so the message gives the reason mkdir failed.
  const int error = errno;
  struct stat info;
  if (error != EEXIST || ::lstat(path.c_str(), &info) != 0)
    return fail("cannot create folder " + path + ": " + std::strerror(error));
  if (S_ISLNK(info.st_mode)) return fail(path + " is a symbolic link; refusing to write through it");
  if (!S_ISDIR(info.st_mode)) return fail("cannot create folder " + path + ": a file of that name is in the way");
  return true;
}

int openOwnFolder(const std::string& path, std::string* why) {
  if (!makeOwnFolder(path, why)) return -1;
  // The path may change after makeOwnFolder looked at it, so the flags make the open itself refuse
  // a link or a plain file. The caller owns the descriptor and closes it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  const int error = errno;
  if (why != nullptr) {
    if (error == ELOOP) *why = path + " is a symbolic link; refusing to write through it";
    else if (error == ENOTDIR) *why = "cannot create folder " + path + ": a file of that name is in the way";
    else *why = "cannot open folder " + path + ": " + std::strerror(error);
  }
  return -1;
}

// Names the open folder itself, even if its path is renamed later; valid only in this process and
// while fd stays open.
std::string folderPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace photoline
