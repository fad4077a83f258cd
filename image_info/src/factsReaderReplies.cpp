// The replies of the facts reader: a tag, the fields as little-endian 32-bit
// numbers, then the profile bytes behind their length. The library asks the
// helper and takes a reply only when it is whole.
#include <cstring>

#include "common/helper_process.h"
#include "image_info.h"

namespace photoline::image_info {
namespace {

// Builds and parses the helper's replies. The encode functions write a tag and fields in a fixed
// order, and the decode functions read them back through Reader in that same order, so a field
// added to one side must be added to the other. libraryFactsOf and rawFactsOf run the helper
// through ask and decode what it printed; a failed run or a malformed reply ends as nullopt.
constexpr char kLibraryTag[4] = {'P', 'F', 'L', '1'};
constexpr char kRawTag[4] = {'P', 'F', 'R', '1'};
// A profile longer than this is no reply of ours.
constexpr std::uint32_t kMaxProfileBytes = 1U << 30;

// Shifting makes the byte order independent of the machine: 258 becomes 02 01 00 00. Only the low
// 32 bits are kept, so -1 is sent as four FF bytes.
void putInt(std::string& out, std::int64_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Keeps a reference, so the string must outlive the reader. Call tag first: it sets the position
// to 4. The position never passes the end, so the unsigned subtractions below cannot wrap.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  bool tag(const char (&expected)[4]) {
    if (bytes_.size() < 4 || std::memcmp(bytes_.data(), expected, 4) != 0) return false;
    at_ = 4;
    return true;
  }
  bool number(std::int32_t& value) {
    if (bytes_.size() - at_ < 4) return false;
    std::uint32_t v = 0;
    // Starts at the highest byte; the cast stops a byte above 127 from being sign-extended into
    // the others.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[at_ + static_cast<std::size_t>(i)]);
    value = static_cast<std::int32_t>(v);
    at_ += 4;
    return true;
  }
  bool flag(bool& value) {
    std::int32_t v = 0;
    if (!number(v) || (v != 0 && v != 1)) return false;
    value = v == 1;
    return true;
  }
  // The length, then exactly that many bytes to the end of the reply.
  bool lastBytes(std::string& out) {
    std::int32_t length = 0;
    // A negative length turns into at least 2^31 when unsigned, so the same limit refuses it.
    if (!number(length) || static_cast<std::uint32_t>(length) > kMaxProfileBytes) return false;
    // Equality refuses both a reply cut short and one with extra bytes behind the profile.
    if (bytes_.size() - at_ != static_cast<std::uint32_t>(length)) return false;
    out = bytes_.substr(at_);
    at_ = bytes_.size();
    return true;
  }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// The whole reply of the helper, or nullopt when it did not finish.
std::optional<std::string> ask(const std::vector<std::string>& args) {
  const HelperRun run = runHelper(kFactsReader, args);
  if (!run.completed) return std::nullopt;
  const std::uint64_t size = run.output.size();
  // The 64 spare bytes cover the fixed part: 4 + 8 x 4 = 36 for library facts, 4 + 4 x 4 = 20 for
  // raw ones.
  if (size > kMaxProfileBytes + 64) return std::nullopt;
  std::string reply(static_cast<std::size_t>(size), '\0');
  if (size > 0 && !run.output.read(0, reply.data(), reply.size())) return std::nullopt;
  return reply;
}

}  // namespace

std::string encodeLibraryFacts(const LibraryFacts& facts) {
  std::string out(kLibraryTag, sizeof kLibraryTag);
  putInt(out, facts.loaded ? 1 : 0);
  putInt(out, facts.width);
  putInt(out, facts.height);
  putInt(out, facts.bitsPerPixel);
  putInt(out, facts.channels);
  putInt(out, facts.colorType);
  putInt(out, facts.transparent ? 1 : 0);
  putInt(out, static_cast<std::int64_t>(facts.icc.size()));
  out += facts.icc;
  return out;
}

std::optional<LibraryFacts> decodeLibraryFacts(const std::string& reply) {
  LibraryFacts facts;
  Reader in(reply);
  // The chain reads in order and stops at the first failure; partly filled facts are then dropped.
  if (in.tag(kLibraryTag) && in.flag(facts.loaded) && in.number(facts.width) && in.number(facts.height) &&
      in.number(facts.bitsPerPixel) && in.number(facts.channels) && in.number(facts.colorType) &&
      in.flag(facts.transparent) && in.lastBytes(facts.icc))
    return facts;
  return std::nullopt;
}

std::string encodeRawFacts(const RawFacts& facts) {
  std::string out(kRawTag, sizeof kRawTag);
  putInt(out, facts.opened ? 1 : 0);
  putInt(out, facts.width);
  putInt(out, facts.height);
  putInt(out, static_cast<std::int64_t>(facts.profile.size()));
  out += facts.profile;
  return out;
}

std::optional<RawFacts> decodeRawFacts(const std::string& reply) {
  RawFacts facts;
  Reader in(reply);
  if (in.tag(kRawTag) && in.flag(facts.opened) && in.number(facts.width) && in.number(facts.height) &&
      in.lastBytes(facts.profile))
    return facts;
  return std::nullopt;
}

std::optional<LibraryFacts> libraryFactsOf(int format, const char* path) {
  const std::optional<std::string> reply = ask({"library", std::to_string(format), path});
  return reply ? decodeLibraryFacts(*reply) : std::nullopt;
}

// forInfo changes only the command given to the helper; both replies are decoded the same way.
std::optional<RawFacts> rawFactsOf(const char* path, bool forInfo) {
  const std::optional<std::string> reply = ask({forInfo ? "raw-info" : "raw-profile", path});
  return reply ? decodeRawFacts(*reply) : std::nullopt;
}

}  // namespace photoline::image_info
