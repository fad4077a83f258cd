// Filing a checked photo: its place under OUTDIR, moved or copied there whole.
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/folders.h"
#include "common/paths.h"
#include "hot_folder.h"

namespace photoline::hot_folder {
namespace {

std::string folderOf(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? "" : relative.substr(0, slash);
}

// Uses lstat, so a link counts as present even when its target is missing. An error other than
// ENOENT also counts as present, so a name that can't be looked up isn't taken as free.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// "a.jpg" -> "a_2.jpg"; "archive.tar.gz" -> "archive.tar_2.gz"; "noext" -> "noext_2".
std::string numbered(const std::string& relative, int n) {
  // Only a dot inside the last path part, and not at its start, begins an extension: "v1.2/photo"
  // becomes "v1.2/photo_2" (dot at 2, slash at 4), and "sub/.raw" becomes "sub/.raw_2".
  const std::size_t slash = relative.rfind('/');
  const std::size_t dot = relative.rfind('.');
  const std::size_t cut = (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
                           dot == (slash == std::string::npos ? 0 : slash + 1))
                              ? relative.size()
                              : dot;
  return relative.substr(0, cut) + "_" + std::to_string(n) + relative.substr(cut);
}

// write may take fewer bytes than asked, so this goes on from where it stopped. On false, part of
// the data may already be written.
bool writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

bool makeFoldersUnder(const std::string& outDir, const std::string& relativeFolder) {
  std::string path = outDir;
  std::size_t start = 0;
  // The <= lets a trailing slash show up as an empty last part, so "a/" is refused. An empty
  // relativeFolder skips the loop and succeeds with nothing made.
  while (start <= relativeFolder.size() && !relativeFolder.empty()) {
    const std::size_t slash = relativeFolder.find('/', start);
    const std::string part = relativeFolder.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    path += "/" + part;
    if (!makeOwnFolder(path)) return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

std::string freePlace(const std::string& outDir, const std::string& folder, const std::string& relative) {
  std::string wanted = relative;
  if (!makeFoldersUnder(outDir, folder + (folderOf(relative).empty() ? "" : "/" + folderOf(relative)))) {
    // A link or a file stands where a folder should be: never through it.
    for (char& c : wanted)
      if (c == '/') c = '_';
  }
  std::string place = folder + "/" + wanted;
  // Each try numbers the wanted name, not the last try, giving "a_2.jpg" then "a_3.jpg". Nothing
  // is created here, so the name isn't reserved.
  for (int n = 2; exists(outDir + "/" + place); ++n) place = folder + "/" + numbered(wanted, n);
  return place;
}

bool copyFile(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return false;
  const std::string folder = to.substr(0, to.rfind('/') + 1);
  const std::string name = fileNameOf(to);
  // The scratch file sits in the target's own folder, so the final rename stays within one
  // filesystem and puts the whole file there in one step.
  std::string scratch = folder + "." + name + ".XXXXXX";
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<std::size_t>(st.st_size) + 1);
    const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
    if (n < 0) return false;
    std::vector<char> name(scratch.begin(), scratch.end());
    name.push_back('\0');
    // A fresh name for the link beside its place, then renamed there.
    if (::mkstemp(name.data()) < 0) return false;
    ::unlink(name.data());
    if (::symlink(std::string(target.data(), static_cast<std::size_t>(n)).c_str(), name.data()) != 0) return false;
    if (::rename(name.data(), to.c_str()) != 0) {
      const int saved = errno;
      ::unlink(name.data());
      errno = saved;
      return false;
    }
    return true;
  }
  // O_NOFOLLOW makes the open fail if a link has replaced the file since the lstat above.
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  std::vector<char> temp(scratch.begin(), scratch.end());
  temp.push_back('\0');
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    const int saved = errno;
    ::close(in);
    errno = saved;
    return false;
  }
  bool ok = true;
  off_t offset = 0;
  while (ok) {
    // sendfile advances offset and leaves the read position of in alone, so the pread fallback can
    // carry on from the same byte.
    const ssize_t n = ::sendfile(out, in, &offset, 1 << 20);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EINVAL && errno != ENOSYS) {
        ok = false;
        break;
      }
      // No sendfile between these two: read and write.
      char buffer[1 << 16];
      for (;;) {
        const ssize_t r = ::pread(in, buffer, sizeof buffer, offset);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) ok = false;
        if (r <= 0) break;
        if (!writeAll(out, buffer, static_cast<std::size_t>(r))) {
          ok = false;
          break;
        }
        offset += r;
      }
      break;
    }
  }
  // The mask drops setuid, setgid and sticky bits: 04755 becomes 0755. The sync comes before the
  // rename, so the final name isn't given to data still unwritten.
  ok = ok && ::fchmod(out, st.st_mode & 07777 & ~07000) == 0 && ::fsync(out) == 0;
  int saved = errno;
  // close stands first so that it runs after a failure too; its own failure also fails the copy.
  ok = (::close(out) == 0) && ok;
  if (ok) saved = 0;
  ::close(in);
  if (ok && ::rename(temp.data(), to.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(temp.data());
    errno = saved ? saved : EIO;
  }
  return ok;
}

bool moveFile(const std::string& from, const std::string& to) {
  // rename replaces a planted file or link at `to`: freePlace found none there.
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  if (!copyFile(from, to)) return false;
  // A source already gone counts as moved. After another unlink error the result is false, though
  // the copy already stands at to.
  return ::unlink(from.c_str()) == 0 || errno == ENOENT;
}

// Writes at the descriptor's current position, so the caller must have it at the end or opened for
// appending.
bool appendSynced(int fd, const std::string& text) {
  return writeAll(fd, text.data(), text.size()) && ::fdatasync(fd) == 0;
}

std::string jsonString(const std::string& bytes) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    const std::size_t n = utf8CharLength(bytes.data() + i, bytes.size() - i);
    char hex[8];
    if (n == 0) {
      std::snprintf(hex, sizeof hex, "\\udc%02x", c);
      out += hex;
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20) {
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else {
      out.append(bytes, i, n);
    }
    i += n;
  }
  return out + "\"";
}

}  // namespace photoline::hot_folder
