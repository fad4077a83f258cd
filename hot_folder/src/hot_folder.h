#pragma once
// The parts of the watch: the journal, the intake (scan, inotify), filing.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "HotFolder/HotFolder.h"

namespace photoline::hot_folder {

// ---- journal ------------------------------------------------------------

// Which file a photo is: a new file at the same name is another photo.
struct Identity {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const Identity& o) const {
    return device == o.device && inode == o.inode && size == o.size && mtimeNs == o.mtimeNs;
  }
  bool operator!=(const Identity& o) const { return !(*this == o); }
};
Identity identityOf(const struct stat& st);

enum class Step { kTaken, kChecked, kFiled, kGone };

struct JournalEntry {
  std::uint64_t id = 0;
  std::string relative;  // in the intake
  Identity identity;
  Step step = Step::kTaken;
  Outcome outcome = Outcome::kUnreadable;
  std::uint64_t offset = 0;  // where its line starts in checks.jsonl
  std::string filedAs;       // relative to OUTDIR
  std::int64_t checkedAt = 0;
  std::string line;
};

const char* outcomeFolder(Outcome outcome);  // "passed", "failed", "unreadable"

// Path bytes in a journal field: every byte outside '!'..'~' and '%' as %XY.
std::string escapeField(const std::string& bytes);
std::string unescapeField(const std::string& field);

// The journal file OUTDIR/journal: one record a line, appended, never
// rewritten. A record cut off by a crash (no line end) is dropped on open.
//   T id relative device inode size mtime     taken
//   C id outcome offset filedAs time line     checked: the line is in the journal before checks.jsonl
//   F id                                       filed
//   G id                                       gone from the intake before its check
class Journal {
 public:
  Journal() = default;
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Read what is there (keepFiled: remember filed photos' identities too;
  // the times of checks from countSince on are kept for countSince()).
  bool open(const std::string& path, bool keepFiled, std::int64_t countSince, std::string* why);
  // Every whole record, in order, one at a time.
  static void forEach(const std::string& path, const std::function<void(JournalEntry&)>& fn);
  static std::vector<JournalEntry> read(const std::string& path);

  // Photos taken and not yet filed or gone, by id.
  std::map<std::uint64_t, JournalEntry>& unfinished() { return unfinished_; }
  // With keepFiled: the photo at relative with this identity is filed already.
  bool filedAlready(const std::string& relative, const Identity& identity) const;
  std::uint64_t nextId() { return nextId_++; }
  // Photos checked at or after this Unix time (not before the open's
  // countSince), and how many of them failed.
  void countSince(std::int64_t since, std::size_t& done, std::size_t& failed) const;

  // Append one record; false with errno set when it could not be written
  // (and synced, when sync is asked).
  bool taken(const JournalEntry& entry);
  bool checked(const JournalEntry& entry);
  bool filed(const JournalEntry& entry);
  bool gone(const JournalEntry& entry);

 private:
  bool append(const std::string& record, bool sync);
  void apply(const JournalEntry& entry);
  int fd_ = -1;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, JournalEntry> unfinished_;
  bool keepFiled_ = false;
  std::int64_t keepTimesSince_ = 0;
  std::unordered_map<std::string, Identity> filed_;
  std::vector<std::pair<std::int64_t, bool>> checkTimes_;  // (time, failed) of every check
};

// ---- the intake ------------------------------------------------------------

// A name a writer uses while a file is not complete (dot-files, "~", ".part"...).
bool temporaryName(const std::string& name);

// Every entry of the intake that may be a photo (not a temporary name, not a
// folder), with -r in every folder below too (folders reached through links
// are not entered; OUTDIR is skipped); fn(relative, lstat) for each.
void scanIntake(const std::string& intake, bool recursive, const std::string& skipFolder,
                const std::function<void(const std::string& relative, const struct stat& st)>& fn);

// inotify on the intake (and its folders with -r).
class IntakeWatch {
 public:
  IntakeWatch() = default;
  ~IntakeWatch();
  IntakeWatch(const IntakeWatch&) = delete;
  IntakeWatch& operator=(const IntakeWatch&) = delete;
  bool start(const std::string& intake, bool recursive, const std::string& skipFolder, std::string* why);
  int fd() const { return fd_; }
  // Read the events there are: arrived(relative) for each file closed after
  // writing or moved in; a new folder (with -r) is watched and overflow set,
  // as is a lost event (queue overflow): the caller rescans.
  void readEvents(const std::function<void(const std::string& relative)>& arrived, bool& rescan);

 private:
  void addFolder(const std::string& relative);
  void addSubfolders(const std::string& relative);
  int fd_ = -1;
  std::string intake_, skipFolder_;
  bool recursive_ = false;
  std::unordered_map<int, std::string> folders_;  // watch descriptor -> relative folder ("" the intake)
};

// Whether a file is complete: no one has it open for writing (a read lease
// can be had), or, where leases cannot be asked, it was last changed more
// than a second ago.
bool fileComplete(const std::string& path, const struct stat& st);

// ---- filing ------------------------------------------------------------------

// Make OUTDIR/relativeFolder and the folders on the way, never through a
// link; false when some part is a link or no folder.
bool makeFoldersUnder(const std::string& outDir, const std::string& relativeFolder);

// A place under OUTDIR/folder for the photo at relative that is free: the
// relative path itself, else "name_2.ext", "name_3.ext", ... When a folder on
// the way cannot be made (a link or a file stands there) the photo goes to
// the top of folder under its flattened path ("sub_a.jpg"). Relative to OUTDIR.
std::string freePlace(const std::string& outDir, const std::string& folder, const std::string& relative);

// Copy from to the new file to (written beside it, synced, renamed into
// place). A link is copied as a link. False with errno set on failure.
bool copyFile(const std::string& from, const std::string& to);
// Move from to to: rename, else (another filesystem) copy and remove.
bool moveFile(const std::string& from, const std::string& to);

// Write the whole of text at the end of fd, then sync it; false with errno.
bool appendSynced(int fd, const std::string& text);

// JSON text of a string (bytes that are not UTF-8 as \udcXY).
std::string jsonString(const std::string& bytes);

// The report of every filed photo in outDir/report; false with why.
bool writeReportOf(const std::string& outDir, std::string* why);

}  // namespace photoline::hot_folder
