// The intake: what is there (the start-up scan and rescans) and what arrives
// (inotify: a file closed after writing or moved in).
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "hot_folder.h"

namespace photoline::hot_folder {
namespace {

bool endsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

void scanFolder(const std::string& intake, const std::string& relative, bool recursive, const std::string& skip,
                const std::function<void(const std::string&, const struct stat&)>& fn) {
  const std::string path = relative.empty() ? intake : intake + "/" + relative;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return;
  std::vector<std::string> folders;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || temporaryName(name)) continue;
    const std::string rel = joined(relative, name);
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (recursive && rel != skip) folders.push_back(rel);
      continue;
    }
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) fn(rel, st);  // never a pipe or a device
  }
  ::closedir(dir);
  for (const std::string& folder : folders) scanFolder(intake, folder, recursive, skip, fn);
}

}  // namespace

bool temporaryName(const std::string& name) {
  if (name.empty() || name[0] == '.' || name.back() == '~' || name[0] == '#') return true;
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* tail : {".part", ".partial", ".crdownload", ".filepart", ".tmp", ".temp", ".download"})
    if (endsWith(lower, tail)) return true;
  return false;
}

void scanIntake(const std::string& intake, bool recursive, const std::string& skipFolder,
                const std::function<void(const std::string&, const struct stat&)>& fn) {
  scanFolder(intake, "", recursive, skipFolder, fn);
}

IntakeWatch::~IntakeWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool IntakeWatch::start(const std::string& intake, bool recursive, const std::string& skipFolder, std::string* why) {
  intake_ = intake;
  recursive_ = recursive;
  skipFolder_ = skipFolder;
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    if (why) *why = std::string("cannot watch the intake: ") + std::strerror(errno);
    return false;
  }
  const int wd = ::inotify_add_watch(fd_, intake.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR);
  if (wd < 0) {
    if (why) *why = "cannot watch " + intake + ": " + std::strerror(errno);
    return false;
  }
  folders_[wd] = "";
  if (recursive) addSubfolders("");
  return true;
}

// Watch every folder below relative (each one before looking into it, so a
// folder made meanwhile is either seen here or sends its own event).
void IntakeWatch::addSubfolders(const std::string& relative) {
  const std::string path = relative.empty() ? intake_ : intake_ + "/" + relative;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return;
  std::vector<std::string> subs;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || temporaryName(name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
      subs.push_back(joined(relative, name));
  }
  ::closedir(dir);
  for (const std::string& sub : subs)
    if (sub != skipFolder_) {
      addFolder(sub);
      addSubfolders(sub);
    }
}

void IntakeWatch::addFolder(const std::string& relative) {
  // IN_DONT_FOLLOW: a link put in place of the folder is not watched through.
  const int wd = ::inotify_add_watch(fd_, (intake_ + "/" + relative).c_str(),
                                     IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR | IN_DONT_FOLLOW);
  if (wd >= 0) folders_[wd] = relative;
}

void IntakeWatch::readEvents(const std::function<void(const std::string&)>& arrived, bool& rescan) {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (char* p = buffer; p < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      p += sizeof(inotify_event) + e->len;
      if (e->mask & IN_Q_OVERFLOW) {
        rescan = true;
        continue;
      }
      if (e->mask & IN_IGNORED) {
        folders_.erase(e->wd);
        continue;
      }
      const auto folder = folders_.find(e->wd);
      if (folder == folders_.end() || e->len == 0) continue;
      const std::string name = e->name;
      if (temporaryName(name)) continue;
      const std::string rel = joined(folder->second, name);
      if (e->mask & IN_ISDIR) {
        // A folder made or moved in: watch it, then look at what is already in it.
        if (recursive_ && rel != skipFolder_) {
          addFolder(rel);
          addSubfolders(rel);
          rescan = true;
        }
        continue;
      }
      // A link or a hard link made in the intake arrives by IN_CREATE alone; a
      // file created to be written is found still open when it is looked at.
      if (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE)) arrived(rel);
    }
  }
}

bool fileComplete(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;  // the check says why it cannot be read
  const int leased = ::fcntl(fd, F_SETLEASE, F_RDLCK);
  const int why = errno;
  if (leased == 0) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  if (leased == 0) return true;
  if (why == EAGAIN || why == EBUSY) return false;  // open for writing somewhere
  // No lease to be had here (another owner, a filesystem without leases): a
  // file left unchanged for a second counts as complete.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const double age = static_cast<double>(now.tv_sec - st.st_mtim.tv_sec) + (now.tv_nsec - st.st_mtim.tv_nsec) * 1e-9;
  return age >= 1.0;
}

}  // namespace photoline::hot_folder
