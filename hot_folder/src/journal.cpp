// The journal: one record per step of a photo, appended and synced where a
// crash could otherwise make a photo checked or filed twice.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "hot_folder.h"

namespace photoline::hot_folder {
namespace {

// Its second character is no tab, so parseRecord rejects this line and a replay passes over it.
constexpr const char* kHeader = "photoline-watch-journal 1\n";

// The last field takes all that remains, tabs included, so a check's line may hold tabs. There is
// always at least one field, so f[0] in parseRecord exists even for empty text.
std::vector<std::string> splitTabs(const std::string& text, std::size_t maxFields) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (fields.size() + 1 < maxFields) {
    const std::size_t tab = text.find('\t', start);
    if (tab == std::string::npos) break;
    fields.push_back(text.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

bool toNumber(const std::string& text, std::uint64_t& out) {
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  out = value;
  return true;
}

// "-5" is read as 5 and then negated; a lone "-" leaves an empty text, which toNumber refuses.
bool toSigned(const std::string& text, std::int64_t& out) {
  std::uint64_t value = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!toNumber(negative ? text.substr(1) : text, value)) return false;
  out = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  return true;
}

bool toOutcome(const std::string& text, Outcome& out) {
  for (Outcome o : {Outcome::kPassed, Outcome::kFailed, Outcome::kUnreadable})
    if (text == outcomeFolder(o)) {
      out = o;
      return true;
    }
  return false;
}

// One record; false when it is not one (a line of another kind is skipped).
bool parseRecord(const std::string& text, JournalEntry& entry, char& kind) {
  // The shortest record is a kind, a tab and a one-digit id, such as F, tab, 7.
  if (text.size() < 3 || text[1] != '\t') return false;
  kind = text[0];
  const std::vector<std::string> f = splitTabs(text.substr(2), 6);
  if (!toNumber(f[0], entry.id)) return false;
  switch (kind) {
    case 'T': {
      if (f.size() != 6) return false;
      entry.relative = unescapeField(f[1]);
      if (!toNumber(f[2], entry.identity.device) || !toNumber(f[3], entry.identity.inode) ||
          !toNumber(f[4], entry.identity.size))
        return false;
      std::int64_t signedTime = 0;
      if (!toSigned(f[5], signedTime)) return false;
      entry.identity.mtimeNs = signedTime;
      return true;
    }
    case 'C':
      if (f.size() != 6) return false;
      // Each assignment in parentheses yields true through its comma, so the chain goes on to the
      // next field. A false result may leave entry partly filled; forEach then drops it.
      return toOutcome(f[1], entry.outcome) && toNumber(f[2], entry.offset) &&
             (entry.filedAs = unescapeField(f[3]), true) && toSigned(f[4], entry.checkedAt) &&
             (entry.line = f[5], true);
    case 'F':
    case 'G':
      return f.size() == 1;
    default:
      return false;
  }
}

}  // namespace

// These words are both the folders under OUTDIR and the outcome written in C records. Changing one
// would make toOutcome refuse the C records of existing journals.
const char* outcomeFolder(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPassed: return "passed";
    case Outcome::kFailed: return "failed";
    default: return "unreadable";
  }
}

std::string escapeField(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    // Tabs and newlines must not stand in a field, since they divide fields and records; "%" is
    // escaped too, so that it can mark an escape. "a b%" becomes "a%20b%25".
    if (c > ' ' && c < 0x7f && c != '%') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string unescapeField(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A "%" with fewer than two characters after it is kept as it stands. The loop's own step
    // passes the "%", the added 2 its digits.
    if (field[i] == '%' && i + 2 < field.size()) {
      const std::string hex = field.substr(i + 1, 2);
      out += static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

Identity identityOf(const struct stat& st) {
  Identity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uint64_t>(st.st_size);
  // Seconds are widened to 64 bits before the multiplication: 5 s and 7 ns give 5000000007.
  id.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

// A journal that cannot be opened gives no records, as on a first run. The descriptor is its own,
// so the report's thread can read while the watch appends.
void Journal::forEach(const std::string& path, const std::function<void(JournalEntry&)>& fn) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // Record by record: a journal of months of photos is never held whole.
  std::string pending;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    // Only text ended by a newline is parsed. A record split between two reads stays in pending
    // until the next read brings its rest.
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      JournalEntry entry;
      char kind = 0;
      if (!parseRecord(pending.substr(start, end - start), entry, kind)) continue;
      entry.step = kind == 'T' ? Step::kTaken : kind == 'C' ? Step::kChecked : kind == 'F' ? Step::kFiled : Step::kGone;
      fn(entry);
    }
    pending.erase(0, start);
  }
  ::close(fd);  // what is left in pending is a record cut off by a crash
}

std::vector<JournalEntry> Journal::read(const std::string& path) {
  std::vector<JournalEntry> records;
  forEach(path, [&](JournalEntry& e) { records.push_back(std::move(e)); });
  return records;
}

// Serves both the replay in open and each new record once it is written, so a restart rebuilds the
// same state from the file.
void Journal::apply(const JournalEntry& record) {
  // Records of every kind raise the next id, finished photos included, so an id found in the
  // journal is not given out again: after 7 comes 8.
  if (record.id >= nextId_) nextId_ = record.id + 1;
  if (record.step == Step::kTaken) {
    JournalEntry& entry = unfinished_[record.id];
    const std::uint64_t id = record.id;
    entry = record;
    entry.id = id;
    return;
  }
  auto it = unfinished_.find(record.id);
  if (it == unfinished_.end()) return;
  JournalEntry& entry = it->second;
  if (record.step == Step::kChecked) {
    entry.step = Step::kChecked;
    // Field by field, because a C record read from the file carries neither the photo's name nor
    // its identity; those stay as the T record set them.
    entry.outcome = record.outcome;
    entry.offset = record.offset;
    entry.filedAs = record.filedAs;
    entry.checkedAt = record.checkedAt;
    entry.line = record.line;
    // An unreadable photo counts as failed here, as everything but passed does.
    if (record.checkedAt >= keepTimesSince_) checkTimes_.emplace_back(record.checkedAt, record.outcome != Outcome::kPassed);
    return;
  }
  // The name and identity come from the T record, as F holds only an id, so this must come before
  // the erase. A G record leaves nothing in filed_, so the photo can be taken again.
  if (record.step == Step::kFiled && keepFiled_) filed_[entry.relative] = entry.identity;
  unfinished_.erase(it);
}

bool Journal::open(const std::string& path, bool keepFiled, std::int64_t countSince, std::string* why) {
  keepFiled_ = keepFiled;
  keepTimesSince_ = countSince;
  forEach(path, [&](JournalEntry& record) { apply(record); });
  // Read access is needed for the look at the file's tail below; a symbolic link at this path
  // makes the open fail.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) {
    if (why) *why = "cannot open the journal " + path + ": " + std::strerror(errno);
    return false;
  }
  // Drop a record cut off by a crash, so that the next one starts a line.
  struct stat st {};
  ::fstat(fd_, &st);
  // Steps back to just after the last newline: with F, tab, 3, newline, C, tab, 4 the size is 7
  // and end stops at 4, dropping the unfinished C record.
  off_t end = st.st_size;
  char c = '\n';
  while (end > 0 && ::pread(fd_, &c, 1, end - 1) == 1 && c != '\n') --end;
  if (end != st.st_size && ::ftruncate(fd_, end) != 0) {
    if (why) *why = "cannot repair the journal " + path + ": " + std::strerror(errno);
    return false;
  }
  ::lseek(fd_, 0, SEEK_END);
  // Also reached when the file held only a header that was cut off.
  if (end == 0 && !append(kHeader, true)) {
    if (why) *why = "cannot write the journal " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The name alone is not enough: a new file put at a filed photo's name has another identity and is
// handled as new. Without keepFiled nothing is remembered and the answer is false.
bool Journal::filedAlready(const std::string& relative, const Identity& identity) const {
  const auto it = filed_.find(relative);
  return it != filed_.end() && it->second == identity;
}

// since must not lie before the time given to open, as earlier checks were not kept.
void Journal::countSince(std::int64_t since, std::size_t& done, std::size_t& failed) const {
  done = failed = 0;
  for (const auto& [time, bad] : checkTimes_)
    if (time >= since) {
      ++done;
      failed += bad ? 1 : 0;
    }
}

bool Journal::append(const std::string& record, bool sync) {
  const char* p = record.data();
  std::size_t left = record.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The calls below may change errno, and callers report it as the reason.
      const int saved = errno;
      // Take back a part written, so that the journal keeps whole records.
      struct stat st {};
      if (::fstat(fd_, &st) == 0) {
        // Subtracts the bytes of this record already written: 12 of 30 written onto 100 gives 112
        // - (30 - 18), so 100 is kept.
        const off_t keep = st.st_size - static_cast<off_t>(record.size() - left);
        // Cutting the file does not move the write position; left past the end, the next write
        // would leave a gap of zero bytes.
        if (::ftruncate(fd_, keep) == 0) ::lseek(fd_, 0, SEEK_END);
      }
      errno = saved;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return !sync || ::fdatasync(fd_) == 0;
}

// Needs no sync: if a crash loses the record, the photo is still in the intake and is found again.
// The caller must have set the step to kTaken, which apply goes by.
bool Journal::taken(const JournalEntry& e) {
  std::ostringstream s;
  s << "T\t" << e.id << '\t' << escapeField(e.relative) << '\t' << e.identity.device << '\t' << e.identity.inode
    << '\t' << e.identity.size << '\t' << e.identity.mtimeNs << '\n';
  if (!append(s.str(), false)) return false;
  apply(e);
  return true;
}

// Synced, because the photo is moved only after this and its line must survive. That line goes in
// last and unescaped, so it must hold no newline.
bool Journal::checked(const JournalEntry& e) {
  std::ostringstream s;
  s << "C\t" << e.id << '\t' << outcomeFolder(e.outcome) << '\t' << e.offset << '\t' << escapeField(e.filedAs)
    << '\t' << e.checkedAt << '\t' << e.line << '\n';
  if (!append(s.str(), true)) return false;
  JournalEntry record = e;
  record.step = Step::kChecked;
  apply(record);
  return true;
}

// Needs no sync: if the record is lost, the photo stays checked in the journal, and the next run
// repeats the filing, finds the photo at its place and writes F again.
bool Journal::filed(const JournalEntry& e) {
  if (!append("F\t" + std::to_string(e.id) + "\n", false)) return false;
  JournalEntry record;
  record.id = e.id;
  record.step = Step::kFiled;
  apply(record);
  return true;
}

// Ends a taken photo that left the intake or changed before its check; memory changes only once
// the record is written.
bool Journal::gone(const JournalEntry& e) {
  if (!append("G\t" + std::to_string(e.id) + "\n", false)) return false;
  JournalEntry record;
  record.id = e.id;
  record.step = Step::kGone;
  apply(record);
  return true;
}

}  // namespace photoline::hot_folder
