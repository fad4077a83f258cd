// PictureFacts: the reading routes, the profile names, the JPEG and DNG
// probes and the exiftool colour-space guess.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <lcms2.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "PictureFacts/PictureFacts.h"
#include "common/paths.h"
#include "JfifProbe/JfifProbe.h"
#include "image_info.h"
#include "rawsheet_probe/rawsheet_probe.h"
#include "crafted_files.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using photoline::testkit::readFile;
using photoline::testkit::samplePath;
using photoline::testkit::ScopedEnv;
using photoline::testkit::ScratchDir;
namespace pf = photoline::image_info;

using Bytes = std::vector<unsigned char>;

// Turns a test path into wide text and calls GetPictureFacts on it. The text is held in a named,
// non-const string because data() on such a string gives a writable pointer, and the buffer has to
// outlive the call.
ImageInfo facts(const std::string& path) {
  std::wstring wide = photoline::widenPath(path);
  return GetPictureFacts(wide.data());
}

// The counterpart of facts() for ProfileName. Tests often call both on one file because the two
// exports report failure differently: an unreadable PNG gives status 5 from facts() but status 0
// from here.
ProfileInfo profileOf(const std::string& path) {
  std::wstring wide = photoline::widenPath(path);
  return ProfileName(wide.data());
}

// Takes a narrow path, as directory listings give it, and returns the route number. Callers
// compare with >= 0 and not > 0, since 0 is a valid format (it is the one expected for .bmp).
int formatFromExtensionOf(const std::string& path) {
  const std::wstring wide = photoline::widenPath(path);
  return pf::formatFromExtension(wide.c_str());
}

// Reads the fixed name field up to its first zero unit, so it depends on the field being
// terminated. The terminator at index 255 is checked in the Records tests.
std::u16string nameOf(const ProfileInfo& profile) { return std::u16string(profile.name); }

// Replaces what was there, which lets tests write one name such as p.png again for each case. An
// empty vector still creates the file, with zero length, and the "zero" fixtures depend on that.
void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps line feeds exactly as given. That matters for the shell script and for the
// canned answers FakeExiftool writes through here.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The file is read as a string and copied byte by byte. Converting char to unsigned char keeps the
// bit pattern, so values above 0x7F survive.
Bytes bytesOf(const std::string& path) {
  const std::string s = readFile(path);
  return Bytes(s.begin(), s.end());
}

// EXPECT is used because this function returns a value, which the fatal ASSERT macros do not
// allow. If encoding fails the test is marked as failed but carries on with whatever bytes came
// back.
Bytes encode(const std::string& ext, const cv::Mat& image, const std::vector<int>& params = {}) {
  std::vector<unsigned char> out;
  EXPECT_TRUE(cv::imencode(ext, image, out, params));
  return out;
}

// Makes a repeatable picture whose channels differ by 50 steps, so an RGB picture does not come
// out grey. Handles 8-bit, 16-bit and float samples; with another depth the pixels would stay
// unset.
cv::Mat gradient(int width, int height, int type) {
  cv::Mat m(height, width, type);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < m.channels(); ++c) {
        // One 0..255 value feeds the three sample depths. For x = 10, y = 5, c = 2 it is 70 + 15 +
        // 100 = 185, stored as 185, as 185 * 257 = 47545, or as 185 / 255, about 0.725. The factor
        // 257 maps 255 to 65535, so the full 16-bit range is used.
        const int v = (x * 7 + y * 3 + c * 50) % 256;
        if (m.depth() == CV_8U) m.ptr<unsigned char>(y)[x * m.channels() + c] = static_cast<unsigned char>(v);
        if (m.depth() == CV_16U) m.ptr<unsigned short>(y)[x * m.channels() + c] = static_cast<unsigned short>(v * 257);
        if (m.depth() == CV_32F) m.ptr<float>(y)[x * m.channels() + c] = static_cast<float>(v) / 255.0f;
      }
  return m;
}

// An ICC profile made by Little CMS, with the given description.
Bytes iccProfile(const wchar_t* description = nullptr) {
  // Starts from the built-in sRGB profile of Little CMS. With a null description the profile keeps
  // the library's own text, which builtInSrgbName() reads back.
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (description != nullptr) {
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetWide(mlu, "en", "US", description);
    // Replaces the description tag. Little CMS stores its own copy of the text, so the text object
    // can be freed before the profile is saved.
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
  }
  // Saving takes two passes: with a null buffer the call just reports the size needed, then the
  // second call fills a buffer of that size. The profile must stay open until the second pass is
  // done.
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// Reads the description of the unmodified profile back through profileDescription, so the raw
// tests need no fixed copy of the library's wording. The text is copied unit by unit, which is
// right as long as each character fits in one UTF-16 unit.
std::u16string builtInSrgbName() {
  const Bytes icc = iccProfile();
  const std::wstring text = pf::profileDescription(icc.data(), icc.size());
  return std::u16string(text.begin(), text.end());
}

// An initial record, to compare the fields a route must leave alone.
void expectInitialExceptSize(const ImageInfo& info) {
  // Width, height, profile and status are left to the caller because the routes differ there: a
  // failed PNG or image-library read leaves the size at -1, while a failed DNG or raw read gives
  // 0.
  EXPECT_EQ(info.channels, -1);
  EXPECT_EQ(info.interlace, -1);
  EXPECT_EQ(info.jpegProbeValue, -1);
  EXPECT_EQ(info.bitDepth, -1);
  EXPECT_EQ(info.bitsPerPixel, -1);
  EXPECT_EQ(info.reserved1, -1);
  EXPECT_EQ(info.colorType, -1);
  EXPECT_EQ(info.reserved2, -1);
  EXPECT_FALSE(info.transparent);
  for (unsigned char b : info.reserved3) EXPECT_EQ(b, 0);
}

// ---------------------------------------------------------------------------
// A stand-in for exiftool on the search path: it records its arguments and
// prints a chosen answer, so a test sees whether and how the guess ran.
class FakeExiftool {
 public:
  // Writes the script first, makes it executable and then puts its folder at the front of PATH.
  // The script saves its arguments, separated by zero bytes, in "args" beside itself, then prints
  // the file "answer" if there is one. It exits with 3, so tests that expect a name from it also
  // show that a non-zero exit code does not discard the output.
  FakeExiftool() {
    writeText(dir_.file("exiftool"),
              "#!/bin/sh\n"
              "d=$(dirname \"$0\")\n"
              "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/args\"\n"
              "cat \"$d/answer\" 2>/dev/null\n"
              "exit 3\n");
    // Without execute permission the lookup along PATH would not run this script, and a real
    // exiftool further along could answer in its place.
    fs::permissions(dir_.file("exiftool"), fs::perms::owner_all);
    // The script itself calls dirname and cat, so the rest of the search path has to stay
    // reachable behind this folder.
    path_.emplace("PATH", photoline::testkit::pathWithFirst(dir_.path()));
  }
  // The object owns a scratch folder and a change to the environment of the process, so a copy
  // would have two owners for both.
  FakeExiftool(const FakeExiftool&) = delete;
  FakeExiftool& operator=(const FakeExiftool&) = delete;

  // The script reads the answer when it runs, so this can be called after construction and changes
  // what later runs print. If it is not called, the fake prints nothing and no name can be
  // guessed.
  void answer(const std::string& text) { writeText(dir_.file("answer"), text); }
  // The script creates "args" on each run, even for an empty argument list, so the file's
  // existence means that the fake ran at least once.
  bool ran() const { return fs::exists(dir_.file("args")); }
  // Gives the arguments of the latest run, since the script overwrites the file each time. Call it
  // after a run has taken place.
  std::vector<std::string> args() const {
    std::vector<std::string> out;
    const std::string all = readFile(dir_.file("args"));
    std::size_t start = 0;
    // Each argument ends in a zero byte, so blanks and line feeds inside one are kept. The bytes
    // "-a", 0, "x y", 0 give the two arguments "-a" and "x y"; text after the last zero byte would
    // be dropped.
    for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
      out.push_back(all.substr(start, end - start));
    return out;
  }

 private:
  // Declared before path_ so that it is destroyed after it: the PATH override goes first, and then
  // the folder it points to.
  ScratchDir dir_;
  // Optional because the override can be made only once the script exists, which is in the
  // constructor's body and not in its initialiser list.
  std::optional<photoline::testkit::ScopedEnv> path_;
};

// Names ColorSpace and InteropIndex and none of the other three tags, the combination the guess
// maps to sRGB. The tag names decide, not the values after the colons.
const char* const kSrgbAnswer = "[EXIF] ColorSpace: sRGB\n[EXIF] InteropIndex: R98 - DCF basic file (sRGB)\n";
// Names the five tags the guess looks for, which makes it answer Adobe RGB (1998). ColorSpace and
// InteropIndex are present here as well, so the five-tag case has to win over the two-tag one.
const char* const kAdobeAnswer =
    "[EXIF] ColorSpace: Uncalibrated\n[EXIF] InteropIndex: R03 - DCF option file (Adobe RGB)\n"
    "[EXIF] WhitePoint: 0.3127 0.329\n[EXIF] PrimaryChromaticities: 0.64 0.33 0.21 0.71 0.15 0.06\n"
    "[EXIF] Gamma: 2.2\n";

// ---------------------------------------------------------------------------
// A small TIFF writer for DNG fixtures.
struct TiffEntry {
  std::uint16_t tag;
  std::uint16_t type;  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 7 UNDEFINED, 10 SRATIONAL
  // Number of values, not bytes. The two agree for the one-byte types, but a SHORT pair has count
  // 2 with 4 data bytes.
  std::uint32_t count;
  Bytes data;          // the value bytes, already in the file's byte order
  // Three cases share this number: -1 means use `data`, 0 and above is a blob number, and -2 and
  // below is a directory. Directory 0 is stored as -2 and directory 1 as -3, so a directory number
  // cannot be taken for a blob or for "none".
  int blob = -1;       // or: a LONG offset to this blob / to IFD number -(blob + 2)
};

class TiffWriter {
 public:
  // The byte order is fixed here because entries are encoded when they are made, before build()
  // runs. Entries from a writer of one byte order must not be added to one of the other.
  explicit TiffWriter(bool bigEndian) : big_(bigEndian) {}

  // Keeps the low 16 bits of the value. The wider parameter spares callers a cast for sizes and
  // tags.
  Bytes u16(std::uint32_t v) const {
    return big_ ? Bytes{static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}
                : Bytes{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  }
  Bytes u32(std::uint32_t v) const {
    Bytes b(4);
    // Walks from the lowest byte upwards and mirrors the index for big-endian files. For
    // 0x01020304 the first pass stores 0x04 at index 3 in a big-endian file and at index 0 in a
    // little-endian one.
    for (int i = 0; i < 4; ++i) b[big_ ? 3 - i : i] = static_cast<unsigned char>(v >> (8 * i));
    return b;
  }
  // Leaves two data bytes. build() pads them on the right to four, which puts the value at the
  // start of the field in both byte orders, as TIFF wants it.
  TiffEntry shortEntry(std::uint16_t tag, std::uint32_t v) const { return {tag, 3, 1, u16(v)}; }
  TiffEntry longEntry(std::uint16_t tag, std::uint32_t v) const { return {tag, 4, 1, u32(v)}; }
  // Sets the count to the number of bytes, so it suits just the one-byte types 1, 2 and 7. For
  // type 2 the caller has to include the closing zero.
  TiffEntry bytesEntry(std::uint16_t tag, std::uint16_t type, const Bytes& b) const {
    return {tag, type, static_cast<std::uint32_t>(b.size()), b};
  }
  TiffEntry offsetToBlob(std::uint16_t tag, int blob) const { return {tag, 4, 1, {}, blob}; }
  // The directory need not exist yet: the number is turned into an offset in build(). makeDng uses
  // this to point at directory 1 from directory 0 before either one has been added.
  TiffEntry offsetToIfd(std::uint16_t tag, int ifd) const { return {tag, 4, 1, {}, -(ifd + 2)}; }

  // Returns the blob's number for offsetToBlob(). Its file offset is not known until build() has
  // measured the directories.
  int addBlob(Bytes b) {
    blobs_.push_back(std::move(b));
    return static_cast<int>(blobs_.size()) - 1;
  }
  // Directories are chained in the order added only when `chained` is set;
  // others are reached through SubIFD entries.
  int addIfd(std::vector<TiffEntry> entries, bool chained = false) {
    // TIFF wants the entries of a directory in ascending tag order. Sorting here lets callers
    // append groups of tags, such as the camera tags in makeDng, in whatever order is handy.
    std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    ifds_.push_back({std::move(entries), chained});
    return static_cast<int>(ifds_.size()) - 1;
  }

  Bytes build() const {
    // Layout: header, directories, then every out-of-line value and blob.
    std::vector<std::uint32_t> ifdOffsets;
    // First pass: the directories follow the 8-byte header directly, so their offsets depend on
    // entry counts alone. A directory takes 2 + 12 * n + 4 bytes; with three entries that is 42,
    // so the next one starts at 50. After the loop `pos` is where the tail begins, and it must not
    // change from then on.
    std::uint32_t pos = 8;
    for (const auto& ifd : ifds_) {
      ifdOffsets.push_back(pos);
      pos += 2 + 12 * static_cast<std::uint32_t>(ifd.entries.size()) + 4;
    }
    Bytes tail;
    // Appends bytes to the tail and returns the file offset they will have. A zero byte is put in
    // first when that offset would be odd, since TIFF values start on even offsets.
    auto place = [&](const Bytes& b) {
      if ((pos + tail.size()) % 2) tail.push_back(0);
      const auto at = static_cast<std::uint32_t>(pos + tail.size());
      tail.insert(tail.end(), b.begin(), b.end());
      return at;
    };
    std::vector<std::uint32_t> blobOffsets;
    // Blobs are placed before the directories are written because entries need their offsets. Long
    // entry values are placed later, while the directories are being written, and land behind the
    // blobs.
    for (const auto& b : blobs_) blobOffsets.push_back(place(b));
    Bytes out = big_ ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    append(out, u16(42));
    append(out, u32(8));
    for (std::size_t i = 0; i < ifds_.size(); ++i) {
      append(out, u16(static_cast<std::uint32_t>(ifds_[i].entries.size())));
      for (const auto& e : ifds_[i].entries) {
        append(out, u16(e.tag));
        append(out, u16(e.type));
        append(out, u32(e.count));
        // Chooses what goes in the 4-byte value field: a blob offset, a directory offset, the
        // value itself if it fits, or the offset of a value placed in the tail. The branch on
        // `blob` comes first because such entries have empty `data` and would otherwise be written
        // as a plain zero.
        if (e.blob >= 0) {
          append(out, u32(blobOffsets[e.blob]));
        } else if (e.blob <= -2) {
          append(out, u32(ifdOffsets[-(e.blob + 2)]));
        } else if (e.data.size() <= 4) {
          // Works on a copy, since build() is const. Padding goes on the right, so a big-endian
          // SHORT 16 becomes 00 10 00 00.
          Bytes v = e.data;
          v.resize(4, 0);
          append(out, v);
        } else {
          append(out, u32(place(e.data)));
        }
      }
      // The flag belongs to the directory being pointed at, not the one that points. Directory 0
      // is reached from the header, so its own flag has no effect.
      const bool chainNext = i + 1 < ifds_.size() && ifds_[i + 1].chained;
      append(out, u32(chainNext ? ifdOffsets[i + 1] : 0));
    }
    // At this point the output is exactly `pos` bytes long, the start assumed for the offsets
    // handed out by place(). Writing anything extra before the tail would shift all of those
    // offsets.
    append(out, tail);
    return out;
  }

 private:
  struct Ifd {
    std::vector<TiffEntry> entries;
    bool chained;
  };
  static void append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
  // Picks the MM or II mark as well as the order of bytes in numbers.
  bool big_;
  std::vector<Bytes> blobs_;
  std::vector<Ifd> ifds_;
};

// A DNG LibRaw can open: 16-bit uncompressed Bayer data, optionally behind
// an RGB thumbnail in IFD0 with the main image in a SubIFD.
// With `dataCutShort` the strip holds only a few of the bytes its header
// promises, so the file opens but its pixels cannot be unpacked.
Bytes makeDng(int width, int height, bool thumbnail, const Bytes& icc = {}, bool bigEndian = false,
              bool dataCutShort = false) {
  TiffWriter t(bigEndian);
  // Two bytes of 0x10 a sample, so the sample is 0x1010 in either byte order. With dataCutShort
  // the blob is 16 bytes, while tag 279 below still states the full size: 6144 bytes for 64 x 48.
  const int raw = t.addBlob(Bytes(dataCutShort ? 16 : static_cast<std::size_t>(width) * height * 2, 0x10));
  // The directory of the full-size picture, with subfile type 0 in tag 254. Sizes go in through
  // the writer's own encoders, so the same list serves both byte orders.
  std::vector<TiffEntry> main = {
      t.longEntry(254, 0),      t.longEntry(256, width),         t.longEntry(257, height),
      t.shortEntry(258, 16),    t.shortEntry(259, 1),            t.shortEntry(262, 32803),
      t.offsetToBlob(273, raw), t.shortEntry(277, 1),            t.longEntry(278, height),
      t.longEntry(279, static_cast<std::uint32_t>(width) * height * 2), t.shortEntry(284, 1),
      {33421, 3, 2, [&] { Bytes b = t.u16(2); Bytes c = t.u16(2); b.insert(b.end(), c.begin(), c.end()); return b; }()},
      t.bytesEntry(33422, 1, {0, 1, 1, 2}),
  };
  Bytes matrix;
  // Builds a 3 x 3 identity matrix as nine signed fractions: indices 0, 4 and 8 become 10000/10000
  // and the others 0/10000. That is 72 bytes but a count of 9, so the entry is written out by hand
  // below and not through bytesEntry, which would set the count to 72.
  for (int i = 0; i < 9; ++i) {
    const Bytes n = t.u32(i % 4 == 0 ? 10000 : 0), d = t.u32(10000);
    matrix.insert(matrix.end(), n.begin(), n.end());
    matrix.insert(matrix.end(), d.begin(), d.end());
  }
  // Tags that describe the camera and not one picture. They have to be in the first directory, so
  // they join the thumbnail when there is one and the main image otherwise.
  std::vector<TiffEntry> camera = {
      t.bytesEntry(271, 2, {'T', 'e', 's', 't', 0}),
      t.bytesEntry(272, 2, {'M', 'o', 'd', 'e', 'l', 0}),
      t.bytesEntry(50706, 1, {1, 4, 0, 0}),
      t.bytesEntry(50708, 2, {'T', 'e', 's', 't', ' ', 'M', 'o', 'd', 'e', 'l', 0}),
      {50721, 10, 9, matrix},
      t.shortEntry(50778, 21),
  };
  // An absent profile leaves the tag out altogether, which is the fixture for raw files with no
  // embedded profile.
  if (!icc.empty()) camera.push_back(t.bytesEntry(34675, 7, icc));
  if (thumbnail) {
    const int pixels = t.addBlob(Bytes(8 * 6 * 3, 0x80));
    // An 8 x 6 RGB preview of 144 bytes. Its tag 330 names directory 1, so the main image has to
    // be the second directory added. That one is not chained, which makes tag 330 the one way to
    // reach it.
    std::vector<TiffEntry> ifd0 = {t.longEntry(254, 1),        t.longEntry(256, 8),     t.longEntry(257, 6),
                                   t.shortEntry(258, 8),       t.shortEntry(259, 1),    t.shortEntry(262, 2),
                                   t.offsetToBlob(273, pixels), t.shortEntry(277, 3),   t.longEntry(278, 6),
                                   t.longEntry(279, 8 * 6 * 3), t.offsetToIfd(330, 1)};
    ifd0.insert(ifd0.end(), camera.begin(), camera.end());
    t.addIfd(ifd0);
    t.addIfd(main);
  } else {
    main.insert(main.end(), camera.begin(), camera.end());
    t.addIfd(main);
  }
  return t.build();
}

// ---------------------------------------------------------------------------
// A JPEG with the given APP2 segments inserted right after its SOI marker.
Bytes withApp2(const Bytes& jpeg, const std::vector<Bytes>& payloads) {
  // Copies the two bytes of the SOI marker, so the input must be at least that long. Segments
  // follow in the order given, which lets tests supply them out of sequence.
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (const auto& p : payloads) {
    // A JPEG segment length includes its own two bytes but not the marker: a 7-byte payload gets
    // 00 09. As the field has 16 bits, a payload can hold at most 65533 bytes.
    const std::size_t length = p.size() + 2;
    out.insert(out.end(), {0xFF, 0xE2, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
    out.insert(out.end(), p.begin(), p.end());
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

Bytes iccChunk(const Bytes& icc, std::size_t from, std::size_t to, int sequence, int count) {
  // The 12-byte mark including its zero, then this chunk's number counted from 1 and the total
  // number of chunks. The profile bytes from `from` up to but not including `to` follow.
  Bytes p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, static_cast<unsigned char>(sequence),
             static_cast<unsigned char>(count)};
  p.insert(p.end(), icc.begin() + static_cast<long>(from), icc.begin() + static_cast<long>(to));
  return p;
}

// A 24-bit BMP whose info header is the 124-byte V5 form.
Bytes bmpV5(const cv::Mat& image) {
  // Starts from the encoder's BMP with a 14-byte file header and a 40-byte info header, then puts
  // 84 zero bytes between headers and pixels to reach the 124-byte form.
  Bytes v3 = encode(".bmp", image);
  const std::size_t extra = 124 - 40;
  Bytes out(v3.begin(), v3.begin() + 14 + 40);
  out.insert(out.end(), extra, 0);
  out.insert(out.end(), v3.begin() + 14 + 40, v3.end());
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  // Three fields have to follow the larger header: file size, pixel offset and header size. For a
  // 12 x 8 picture the rows take 36 bytes, so the file grows from 54 + 288 = 342 to 426 bytes and
  // the pixels start at 138.
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, 14 + 124);
  put32(14, 124);
  return out;
}

// ---------------------------------------------------------------------------
// Small files of the formats whose library loaders run away on damage.

void putBigEndian(Bytes& out, std::uint32_t value, int bytes) {
  // Writes the lowest `bytes` bytes of the value, highest first: 258 in two bytes is 01 02. Higher
  // bits are dropped without notice, so the caller picks a width that fits.
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Bytes that look like nothing in particular, the same on every run.
Bytes noise(std::size_t count) {
  Bytes out(count);
  std::uint32_t state = 12345;
  for (auto& b : out) {
    // A linear congruential step that relies on unsigned wrap-around. The byte is taken from bits
    // 16 to 23 because the lowest bits of such a generator repeat after very few steps.
    state = state * 1103515245u + 12345u;
    b = static_cast<unsigned char>(state >> 16);
  }
  return out;
}

// A Photoshop file of 8-bit samples, grey (1 channel) or RGB (3), with no
// resources or layers: raw planes, or PackBits rows behind their table of
// byte counts. A packed row is a short literal run, then repeated bytes. The
// large form (version 2) has an 8-byte layer section length and 4-byte counts.
Bytes packedRow(int width, int y, int c) {
  // The literal run is 1 to 7 bytes long depending on the row, so rows differ in packed length and
  // a reader has to use the table of byte counts. In PackBits a control byte n from 0 to 127 means
  // n + 1 literal bytes, hence literal - 1.
  const int literal = std::min(width, y % 7 + 1);
  Bytes row = {static_cast<unsigned char>(literal - 1)};
  for (int i = 0; i < literal; ++i) row.push_back(static_cast<unsigned char>(y * 13 + c * 50 + i));
  for (int left = width - literal; left > 0;) {
    // One repeat run covers at most 128 pixels. A row 200 wide with one literal has 199 left,
    // which become runs of 128 and 71. A run of 5 is written as 1 - 5 = -4, the byte 0xFC; a run
    // of 1 gives 0, which reads as one literal byte and has the same result.
    const int run = std::min(left, 128);
    row.push_back(static_cast<unsigned char>(1 - run));  // repeat the next byte `run` times
    row.push_back(static_cast<unsigned char>(y * 7 + c));
    left -= run;
  }
  return row;
}

// Builds the file front to back: a 26-byte header, the empty sections, the 2-byte compression
// mark, then the pixels. In the ordinary form the pixel data or the table of counts therefore
// starts at 26 + 12 + 2 = 40.
Bytes psdFile(int width, int height, int channels, bool packed, bool large = false) {
  Bytes out = {'8', 'B', 'P', 'S'};
  putBigEndian(out, large ? 2 : 1, 2);  // version
  out.insert(out.end(), 6, 0);
  putBigEndian(out, static_cast<std::uint32_t>(channels), 2);
  putBigEndian(out, static_cast<std::uint32_t>(height), 4);
  putBigEndian(out, static_cast<std::uint32_t>(width), 4);
  putBigEndian(out, 8, 2);                      // bits per sample
  putBigEndian(out, channels == 1 ? 1 : 3, 2);  // grey or RGB
  // The sections are just their length fields set to zero: three of 4 bytes, or 4 + 4 + 8 in the
  // large form.
  out.insert(out.end(), large ? 16 : 12, 0);  // three empty sections
  putBigEndian(out, packed ? 1 : 0, 2);
  if (!packed) {
    // Samples are stored plane by plane, not pixel by pixel, so the channel is the outermost loop.
    for (int c = 0; c < channels; ++c)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(static_cast<unsigned char>(x * 9 + y * 5 + c * 70));
    return out;
  }
  // The rows are packed before anything is written because the table of their lengths, for the
  // planes in order, comes ahead of the first row.
  std::vector<Bytes> rows;
  for (int c = 0; c < channels; ++c)
    for (int y = 0; y < height; ++y) rows.push_back(packedRow(width, y, c));
  for (const auto& row : rows) putBigEndian(out, static_cast<std::uint32_t>(row.size()), large ? 4 : 2);
  for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

// An X11 bitmap, 8 pixels to a byte.
std::string xbmText(int width, int height) {
  std::string text = "#define mark_width " + std::to_string(width) + "\n#define mark_height " +
                     std::to_string(height) + "\nstatic char mark_bits[] = {\n";
  // Rows are padded to whole bytes: a width of 13 takes (13 + 7) / 8 = 2 bytes, so 13 x 5 gives 10
  // values.
  const int count = (width + 7) / 8 * height;
  for (int i = 0; i < count; ++i) {
    // One value such as " 0x25," is six characters, so with the terminator it fits in the eight
    // available. The mask keeps it to two hex digits.
    char value[8];
    std::snprintf(value, sizeof value, " 0x%02x,", (i * 37) & 0xFF);
    text += value;
    if (i % 12 == 11) text += "\n";
  }
  // Overwrites the last character, the trailing comma or the line feed after it, with a blank.
  // When the count is a multiple of 12 the comma stays, which a C initialiser allows.
  text.back() = ' ';
  return text + "};\n";
}

// A version 2 PICT holding one DirectBitsRect of 32-bit pixels, each row one
// colour, packed plane by plane in PackBits runs (width 2 to 62, so a row's
// byte count takes one byte).
Bytes pictFile(int width, int height) {
  // The picture proper starts at byte 512. The damaged fixtures count from there: 520 bytes leave
  // the picture size and three of the four numbers of its rectangle.
  Bytes out(512, 0);  // the preamble the format keeps for applications
  auto u16 = [&](std::uint32_t v) { putBigEndian(out, v, 2); };
  auto u32 = [&](std::uint32_t v) { putBigEndian(out, v, 4); };
  // Rectangles are written as top, left, bottom, right in 16 bits, so height comes before width.
  auto rect = [&] {
    u16(0);
    u16(0);
    u16(static_cast<std::uint32_t>(height));
    u16(static_cast<std::uint32_t>(width));
  };
  u16(0);  // picture size, unused in version 2
  rect();
  u16(0x0011);  // version opcode
  u16(0x02FF);
  u16(0x0C00);  // header: extended version 2, no resolution, the source rectangle
  u16(0xFFFE);
  u16(0);
  u32(0);
  u32(0);
  rect();
  u32(0);
  u16(0x0001);  // clip region: the picture's rectangle
  // The region's own length: its two bytes plus the 8 bytes of the rectangle that follows.
  u16(10);
  rect();
  u16(0x009A);  // DirectBitsRect
  u32(0xFF);
  // Bytes in an unpacked row, with the top bit marking a pixel map: a width of 12 gives 48,
  // written as 0x8030. The value stays four bytes a pixel although three planes are stored.
  u16(0x8000 | static_cast<std::uint32_t>(4 * width));  // row bytes, a pixel map
  rect();
  u16(0);       // pixel map version
  u16(4);       // packing: each plane in PackBits runs
  u32(0);
  u32(0);       // resolution
  u32(0);
  u16(16);      // RGB direct
  u16(32);      // bits per pixel
  u16(3);       // planes
  u16(8);       // bits per plane
  u32(0);
  u32(0);
  u32(0);
  rect();       // source and destination
  rect();
  u16(0x0040);  // transfer mode
  const std::size_t dataStart = out.size();
  for (int y = 0; y < height; ++y) {
    // The packed length of the row: three planes of two bytes. Row 2 at width 12 is 06 F5 28 F5 78
    // F5 C8, where F5 is 1 - 12 and the planes hold 40, 120 and 200.
    out.push_back(6);
    for (int plane = 0; plane < 3; ++plane) {
      out.push_back(static_cast<unsigned char>(1 - width));  // repeat the next byte `width` times
      out.push_back(static_cast<unsigned char>(y * 20 + plane * 80));
    }
  }
  // A row takes 7 bytes, so 5 rows make 35 and need a pad byte, while 40 rows make 280 and need
  // none. Counting from dataStart is enough because it is even itself.
  if ((out.size() - dataStart) % 2 != 0) out.push_back(0);  // opcodes start on even bytes
  u16(0x00FF);  // end of picture
  return out;
}

// A Commodore 64 Koala Painter picture: its load address, 8000 bytes of
// bitmap, 1000 + 1000 of colours and the background colour.
Bytes koalaFile() {
  // The two address bytes and 10001 bytes of picture make 10003 in total. The damaged fixture
  // takes one byte off this length and must be refused, so the size has to be exact.
  Bytes out = {0x00, 0x60};
  const Bytes picture = noise(10001);
  out.insert(out.end(), picture.begin(), picture.end());
  return out;
}

// A Photo CD image pack just long enough for its 768 x 512 base image: the
// image-pack mark at 0x800, the base image's luma and chroma rows from 0x30000.
constexpr std::size_t kPcdBaseImageEnd = 0x30000 + 768 * 512 * 3 / 2;
Bytes pcdFile() {
  // Ends exactly at the last chroma byte: 196608 + 589824 = 786432. One byte less is the
  // "one-byte-short" case.
  Bytes out(kPcdBaseImageEnd, 0x80);
  const char mark[] = "PCD_IPI";
  // Copies seven characters and leaves out the terminating zero of the literal, so the byte after
  // the mark keeps the filler value.
  std::copy(mark, mark + 7, out.begin() + 0x800);
  return out;
}

// The count must not exceed the size, because the end iterator is formed without a check. Callers
// derive it from the size of the vector, or use a value known to be below it.
Bytes firstBytes(const Bytes& bytes, std::size_t count) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(count)); }

// ===========================================================================

TEST(FormatFromExtension, PicksTheRouteByTheLastExtension) {
  // The table fixes that case is ignored, that a dot in a folder name is not an extension, and
  // that a trailing blank makes the extension unknown. Note the pair .targa, which has a format,
  // and .tga, which gives -1 and so takes the raw route.
  const struct {
    const wchar_t* path;
    int format;
  } cases[] = {
      {L"photo.jpg", 2},         {L"photo.JPG", 2},        {L"photo.Jpeg", 2},      {L"photo.jpe", 2},
      {L"a.b/photo.png", 13},    {L"archive.tar.TIF", 18}, {L"photo.tiff", 18},     {L"photo.targa", 17},
      {L"photo.bmp", 0},         {L"photo.webp", 35},      {L"photo.jxr", 36},      {L"photo.iff", 5},
      {L"photo.dng", 37},        {L"photo.DNG", 37},       {L"photo.tga", -1},      {L"photo.cr2", -1},
      {L"photo.NEF", -1},        {L"photo", -1},           {L"photo.", -1},         {L"dir.v2/photo", -1},
      {L"photo.jpg ", -1},       {L"photo.\u00e9", -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(pf::formatFromExtension(cases[i].path), cases[i].format) << "case " << i;
  // A null path counts as having no extension. The NullPath test relies on the same answer to
  // reach the raw route.
  EXPECT_EQ(pf::formatFromExtension(nullptr), -1);
}

TEST(Records, StartFromMinusOneWithZeroStatusesAndEmptyNames) {
  const ImageInfo info = pf::initialImageInfo();
  EXPECT_EQ(info.width, -1);
  EXPECT_EQ(info.height, -1);
  expectInitialExceptSize(info);
  EXPECT_EQ(info.profile.status, 0);
  EXPECT_EQ(info.status, 0);
  EXPECT_TRUE(nameOf(info.profile).empty());
  const ProfileInfo profile = pf::initialProfileInfo();
  EXPECT_EQ(profile.status, 0);
  EXPECT_TRUE(nameOf(profile).empty());
}

TEST(Records, NamesAreCutAt255UnitsWithoutSplittingACharacter) {
  char16_t name[pf::kNameUnits];
  // Fills the field with non-zero units first, so that a missing terminator or an unzeroed
  // remainder shows up in the checks below.
  std::memset(name, 0x55, sizeof name);

  pf::setName(name, std::wstring(300, L'x'));
  EXPECT_EQ(std::u16string(name), std::u16string(255, u'x'));
  EXPECT_EQ(name[255], 0);

  // A character outside the BMP needs two units: it is dropped whole when
  // only one unit is left.
  pf::setName(name, std::wstring(254, L'a') + L"\U0001F600tail");
  // 254 units are used and one is left before the terminator, but the character needs two. Copying
  // stops there, so "tail" is not moved up to fill the gap.
  EXPECT_EQ(std::u16string(name), std::u16string(254, u'a'));
  pf::setName(name, std::wstring(253, L'a') + L"\U0001F600");
  // 253 + 2 = 255 units: the pair fits exactly, so the limit must not be applied one unit too
  // early.
  EXPECT_EQ(std::u16string(name), std::u16string(253, u'a') + u"\U0001F600");

  // What is not a Unicode scalar value becomes U+FFFD; the rest of the field is zeroed.
  pf::setName(name, std::wstring(L"a") + static_cast<wchar_t>(0xD800) + static_cast<wchar_t>(0x110000));
  // The lone surrogate and the number above 0x10FFFF are each replaced by one unit, giving a
  // string of three. The second value needs a 32-bit wchar_t, as on Linux.
  EXPECT_EQ(std::u16string(name), u"a\uFFFD\uFFFD");
  for (std::size_t i = 3; i < pf::kNameUnits; ++i) ASSERT_EQ(name[i], 0) << i;
}

TEST(ProfileDescription, ReadsTheEnglishDescriptionOrNothing) {
  // The accented letter shows that the text is taken over as Unicode. Bad input below gives an
  // empty string, not an error, so callers cannot tell a damaged profile from a missing one.
  const Bytes icc = iccProfile(L"Studio \u00e9clairage");
  EXPECT_EQ(pf::profileDescription(icc.data(), icc.size()), L"Studio \u00e9clairage");
  EXPECT_EQ(pf::profileDescription(icc.data(), icc.size() / 3), L"");  // cut profile
  const Bytes junk(512, 0x42);
  EXPECT_EQ(pf::profileDescription(junk.data(), junk.size()), L"");
  EXPECT_EQ(pf::profileDescription(nullptr, 0), L"");
}

// ===========================================================================
// PNG route

TEST(PngRoute, RgbaWithoutProfile) {
  ScratchDir dir;
  writeBytes(dir.file("rgba.png"), encode(".png", gradient(100, 50, CV_8UC4)));
  // Has no answer set, so if it were called it would leave its "args" file but supply no name. The
  // test can then tell "not asked" from "asked without result".
  FakeExiftool exiftool;
  const ImageInfo info = facts(dir.file("rgba.png"));
  EXPECT_EQ(info.width, 100);
  EXPECT_EQ(info.height, 50);
  EXPECT_EQ(info.channels, 4);
  EXPECT_EQ(info.bitDepth, 8);
  EXPECT_EQ(info.bitsPerPixel, 32);
  EXPECT_EQ(info.colorType, 6);
  EXPECT_TRUE(info.transparent);
  EXPECT_EQ(info.interlace, 0);
  EXPECT_EQ(info.jpegProbeValue, -1);
  EXPECT_EQ(info.reserved1, -1);
  EXPECT_EQ(info.reserved2, -1);
  EXPECT_EQ(info.profile.status, 0);
  EXPECT_TRUE(nameOf(info.profile).empty());
  EXPECT_EQ(info.status, 0);
  EXPECT_FALSE(exiftool.ran());  // colour type 6: no guess
}

TEST(PngRoute, LayoutsFromTheHeader) {
  // Bits per pixel is channels times bit depth, for example 3 * 16 = 48, and transparency goes
  // with the alpha layout, colour type 6.
  const struct {
    int type;
    int channels, bitDepth, bitsPerPixel, colorType;
    bool transparent;
  } cases[] = {
      {CV_8UC1, 1, 8, 8, 0, false},
      {CV_16UC1, 1, 16, 16, 0, false},
      {CV_16UC3, 3, 16, 48, 2, false},
      {CV_16UC4, 4, 16, 64, 6, true},
  };
  ScratchDir dir;
  // The RGB case has colour type 2 and no profile, so it does ask for a guess. The fake keeps that
  // independent of an installed exiftool.
  FakeExiftool exiftool;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    writeBytes(dir.file("p.png"), encode(".png", gradient(9, 4, c.type)));
    const ImageInfo info = facts(dir.file("p.png"));
    EXPECT_EQ(info.width, 9);
    EXPECT_EQ(info.height, 4);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.bitDepth, c.bitDepth);
    EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(info.colorType, c.colorType);
    EXPECT_EQ(info.transparent, c.transparent);
    EXPECT_EQ(info.status, 0);
  }
}

TEST(PngRoute, RgbWithoutProfileTakesTheGuess) {
  ScratchDir dir;
  writeBytes(dir.file("rgb.png"), encode(".png", gradient(6, 5, CV_8UC3)));
  FakeExiftool exiftool;
  // Together with the colour type and the missing profile, this answer is what makes the name
  // appear: the guess runs for an RGB picture that has no name yet.
  exiftool.answer(kSrgbAnswer);
  const ImageInfo info = facts(dir.file("rgb.png"));
  EXPECT_EQ(info.colorType, 2);
  EXPECT_EQ(nameOf(info.profile), u"sRGB IEC61966-2.1");
  // ProfileName never guesses.
  EXPECT_TRUE(nameOf(profileOf(dir.file("rgb.png"))).empty());
}

TEST(PngRoute, EmbeddedProfileThroughBothExports) {
  FakeExiftool exiftool;
  // The sample carries its own profile. The fake is in place to show that the name comes from the
  // file and not from a guess.
  const ImageInfo info = facts(samplePath("astronaut.png"));
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.width, 512);
  EXPECT_EQ(info.colorType, 2);
  EXPECT_EQ(nameOf(info.profile), u"sRGB IEC61966-2.1");
  EXPECT_FALSE(exiftool.ran());  // a name already: no guess
  const ProfileInfo profile = profileOf(samplePath("astronaut.png"));
  EXPECT_EQ(profile.status, 0);
  EXPECT_EQ(nameOf(profile), u"sRGB IEC61966-2.1");
}

TEST(PngRoute, UnreadableFiles) {
  ScratchDir dir;
  const Bytes png = bytesOf(samplePath("smarties.png"));
  writeBytes(dir.file("zero.png"), {});
  writeBytes(dir.file("jpeg.png"), bytesOf(samplePath("rocket.jpg")));
  writeBytes(dir.file("random.png"), Bytes(3000, 0xA7));
  // 20 bytes hold the 8-byte signature, the 8-byte chunk head and the width, so the file passes
  // for a PNG but its header stops before the height.
  writeBytes(dir.file("cut-in-header.png"), Bytes(png.begin(), png.begin() + 20));
  FakeExiftool exiftool;
  for (const char* name : {"zero.png", "jpeg.png", "random.png", "cut-in-header.png"}) {
    SCOPED_TRACE(name);
    const ImageInfo info = facts(dir.file(name));
    // A file that is present but unreadable gives 5 here, while ProfileName below counts the same
    // file as done with status 0. Callers have to look at the right export to detect failure.
    EXPECT_EQ(info.status, 5);
    EXPECT_EQ(info.width, -1);
    expectInitialExceptSize(info);
    // ProfileName: no profile, but done.
    const ProfileInfo profile = profileOf(dir.file(name));
    EXPECT_EQ(profile.status, 0);
    EXPECT_TRUE(nameOf(profile).empty());
  }
  EXPECT_FALSE(exiftool.ran());
}

TEST(PngRoute, MissingFileIsReportedOnStandardOutput) {
  ScratchDir dir;
  testing::internal::CaptureStdout();
  const ImageInfo info = facts(dir.file("missing.png"));
  const ProfileInfo profile = profileOf(dir.file("missing.png"));
  // Text still in the stdio buffer has to be written out before the captured output is compared.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "_wfopen failed!\n_wfopen failed!\n");
  EXPECT_EQ(info.status, 5);
  // A PNG that cannot be opened gives status 5 from ProfileName too, unlike one that opens but
  // cannot be read.
  EXPECT_EQ(profile.status, 5);
}

// ===========================================================================
// Image-library route

TEST(ImageLibraryRoute, SampleLayouts) {
  const struct {
    const char* file;
    int type;
    int channels, bitsPerPixel, colorType;
  } cases[] = {
      {"rgb.bmp", CV_8UC3, 3, 24, 2},       // 24-bit BMP
      {"grey.bmp", CV_8UC1, 1, 8, 1},       // 8-bit palette of greys: min-is-black
      {"rgb16.tif", CV_16UC3, 3, 48, 2},    // FIT_RGB16: two bytes a sample
      {"rgbaf.tif", CV_32FC4, 4, 128, 4},   // FIT_RGBAF: four bytes a sample
      {"rgba.tif", CV_8UC4, 4, 32, 4},
  };
  ScratchDir dir;
  // Keeps the two RGB cases, which have no profile, from asking an installed exiftool. With no
  // answer set, the guess yields no name.
  FakeExiftool exiftool;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(cv::imwrite(dir.file(c.file), gradient(10, 7, c.type)));
    const ImageInfo info = facts(dir.file(c.file));
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.width, 10);
    EXPECT_EQ(info.height, 7);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(info.colorType, c.colorType);
    // Interlace and bit depth stay at -1 on this route even after a good read; the PNG route is
    // the one that fills them.
    EXPECT_EQ(info.interlace, -1);
    EXPECT_EQ(info.bitDepth, -1);
    EXPECT_EQ(info.jpegProbeValue, -1);
  }
}

TEST(ImageLibraryRoute, RgbBmpWithoutProfileAsksExiftool) {
  ScratchDir dir;
  ASSERT_TRUE(cv::imwrite(dir.file("rgb.bmp"), gradient(10, 7, CV_8UC3)));
  {
    // The inner scope matters: the fake must be gone from PATH before the second half of the test
    // asks the real exiftool about the same file.
    FakeExiftool exiftool;
    exiftool.answer(kAdobeAnswer);
    const ImageInfo info = facts(dir.file("rgb.bmp"));
    EXPECT_EQ(nameOf(info.profile), u"Adobe RGB (1998)");
    // The whole argument list in order, with the path last as a single argument. The answer holds
    // five tags, so the guess has to come out as Adobe RGB.
    const std::vector<std::string> expected = {"-a",     "-S",     "-G0", "-ColorSpace", "-InteropIndex", "-WhitePoint",
                                               "-PrimaryChromaticities", "-Gamma", "-ICC_Profile:all",
                                               dir.file("rgb.bmp")};
    EXPECT_EQ(exiftool.args(), expected);
  }
  // The real exiftool finds no colour-space tags in a plain BMP.
  const ImageInfo info = facts(dir.file("rgb.bmp"));
  EXPECT_EQ(info.status, 0);
  EXPECT_TRUE(nameOf(info.profile).empty());
}

TEST(ImageLibraryRoute, JpegWithEmbeddedProfile) {
  FakeExiftool exiftool;
  const ImageInfo info = facts(samplePath("rocket.jpg"));
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 427);
  EXPECT_EQ(info.channels, 3);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(info.colorType, 2);
  EXPECT_EQ(info.jpegProbeValue, 0);  // baseline
  EXPECT_EQ(nameOf(info.profile), u"Adobe RGB (1998)");
  EXPECT_FALSE(exiftool.ran());
  const ProfileInfo profile = profileOf(samplePath("rocket.jpg"));
  EXPECT_EQ(profile.status, 0);
  EXPECT_EQ(nameOf(profile), u"Adobe RGB (1998)");
}

TEST(ImageLibraryRoute, JpegWithoutProfileGetsTheRealGuess) {
  // This photo carries EXIF ColorSpace and InteropIndex but no ICC profile.
  const ImageInfo info = facts(samplePath("text_defocus.jpg"));
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(nameOf(info.profile), u"sRGB IEC61966-2.1");
}

TEST(ImageLibraryRoute, UnreadableFilesGiveStatus5AndNoGuess) {
  ScratchDir dir;
  const Bytes jpeg = bytesOf(samplePath("go-turns-two-280x360.jpeg"));
  writeBytes(dir.file("zero.jpg"), {});
  writeBytes(dir.file("png.jpg"), bytesOf(samplePath("smarties.png")));
  writeBytes(dir.file("random.jpg"), Bytes(5000, 0x3C));
  writeBytes(dir.file("cut.jpg"), Bytes(jpeg.begin(), jpeg.begin() + 100));
  // A well-formed picture whose header form is refused, so it is listed with the damaged files and
  // has to give the same untouched record.
  writeBytes(dir.file("v5.bmp"), bmpV5(gradient(12, 8, CV_8UC3)));
  writeBytes(dir.file("random.tif"), Bytes(5000, 0x3C));
  writeBytes(dir.file("random.gif"), Bytes(5000, 0x3C));
  FakeExiftool exiftool;
  for (const char* name : {"missing.jpg", "zero.jpg", "png.jpg", "random.jpg", "cut.jpg", "v5.bmp", "random.tif",
                           "random.gif"}) {
    SCOPED_TRACE(name);
    const ImageInfo info = facts(dir.file(name));
    EXPECT_EQ(info.status, 5);
    EXPECT_EQ(info.width, -1);
    EXPECT_EQ(info.height, -1);
    expectInitialExceptSize(info);
    EXPECT_EQ(info.profile.status, 0);
    EXPECT_TRUE(nameOf(info.profile).empty());
    // On this route ProfileName does report an unreadable file, whereas the PNG and raw routes
    // answer 0.
    EXPECT_EQ(profileOf(dir.file(name)).status, 5);
  }
  EXPECT_FALSE(exiftool.ran());
}

// Formats whose library loaders hang, crash or invent a picture on damaged
// files: good files load as before, damaged ones give status 5.
TEST(ImageLibraryRoute, FormatsWithRunawayLoadersReadGoodFiles) {
  // The large-form case is 200 pixels wide so that a row needs more than one repeat run. XBM and
  // Koala cover depths below 8 bits: 13 pixels at 1 bit and 320 at 4 bits.
  const struct {
    const char* name;
    Bytes bytes;
    int width, height, bitsPerPixel, colorType;
  } cases[] = {
      {"rgb.psd", psdFile(20, 10, 3, false), 20, 10, 24, 2},
      {"rgb-packed.psd", psdFile(20, 10, 3, true), 20, 10, 24, 2},
      {"grey-packed.psd", psdFile(30, 6, 1, true), 30, 6, 8, 1},
      {"large-form-packed.psd", psdFile(200, 4, 3, true, true), 200, 4, 24, 2},
      {"mark.xbm", [] { const std::string t = xbmText(13, 5); return Bytes(t.begin(), t.end()); }(), 13, 5, 1, 1},
      {"photo.pict", pictFile(12, 5), 12, 5, 32, 2},
      {"c64.koala", koalaFile(), 320, 200, 4, 3},
      {"scan.pcd", pcdFile(), 768, 512, 24, 2},
  };
  ScratchDir dir;
  FakeExiftool exiftool;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(dir.file(c.name), c.bytes);
    const ImageInfo info = facts(dir.file(c.name));
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(info.colorType, c.colorType);
    // None of these fixtures holds a profile, so status 0 shows that the file loaded and not that
    // a name was found.
    EXPECT_EQ(profileOf(dir.file(c.name)).status, 0);
  }
}

TEST(ImageLibraryRoute, DamagedFilesOfRunawayLoadersGiveStatus5) {
  const Bytes pict = pictFile(12, 5);
  const std::string xbm = xbmText(40, 30);
  const Bytes packed = psdFile(40, 30, 3, true);
  const Bytes large = psdFile(40, 30, 3, true, true);
  // 26 + 12 + 2 + 180 = 220 for 90 rows with 2-byte counts. Cutting 20 bytes before it leaves the
  // last ten counts of the table missing, a different failure from losing row data.
  const std::size_t packedData = 26 + 3 * 4 + 2 + 3 * 30 * 2;  // where the packed rows begin
  const Bytes koala = koalaFile();
  const Bytes pcd = pcdFile();
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      // The PICT loader reads opcodes at the end of the file forever.
      {"zero.pict", {}},
      {"short.pict", Bytes(300, 0)},
      {"preamble-and-header.pict", firstBytes(pict, 520)},
      // The XBM loader waits for values that never come, and cannot read
      // the 16-bit words of the older X10 form at all.
      {"cut-in-values.xbm", Bytes(xbm.begin(), xbm.begin() + static_cast<long>(xbm.size() / 2))},
      {"x10.xbm", [] {
         const std::string t = "#define w_width 16\n#define w_height 2\nstatic short w_bits[] = { 0x0001, 0xffff };\n";
         return Bytes(t.begin(), t.end());
       }()},
      // The PSD loader unpacks rows from bytes it never read and writes
      // past its buffers.
      {"cut-in-byte-counts.psd", firstBytes(packed, packedData - 20)},
      {"cut-half-way.psd", firstBytes(packed, packed.size() / 2)},
      {"large-form-cut-half-way.psd", firstBytes(large, large.size() / 2)},
      // The KOALA and PCD loaders make a whole picture of whatever is there.
      {"zero.koala", {}},
      {"random.koala", noise(4000)},
      {"one-byte-short.koala", firstBytes(koala, koala.size() - 1)},
      {"zero.pcd", {}},
      {"random.pcd", noise(4000)},
      {"one-byte-short.pcd", firstBytes(pcd, pcd.size() - 1)},
  };
  ScratchDir dir;
  FakeExiftool exiftool;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(dir.file(c.name), c.bytes);
    const ImageInfo info = facts(dir.file(c.name));
    // Status 5 and an untouched record are expected for each case, so a loader that makes up a
    // picture fails the test as surely as one that hangs.
    EXPECT_EQ(info.status, 5);
    EXPECT_EQ(info.width, -1);
    EXPECT_EQ(info.height, -1);
    expectInitialExceptSize(info);
    EXPECT_EQ(profileOf(dir.file(c.name)).status, 5);
  }
  EXPECT_FALSE(exiftool.ran());
}

// Where the library has always loaded a file cut inside its pixels without
// running away, it still does: the size comes from the header.
TEST(ImageLibraryRoute, CutRawPsdAndPictPixelsStillGiveTheHeaderSize) {
  // 40 bytes of header and 3600 of samples. Half of that, 1820 bytes, keeps the first plane and
  // 580 bytes of the second.
  const Bytes raw = psdFile(40, 30, 3, false);
  // The 40 rows take 280 bytes and the end mark 2. Dropping 100 bytes leaves 182, which is 26
  // whole rows.
  const Bytes pict = pictFile(12, 40);
  const struct {
    const char* name;
    Bytes bytes;
    int width, height;
  } cases[] = {
      {"raw-cut-half-way.psd", firstBytes(raw, raw.size() / 2), 40, 30},
      {"raw-last-byte-missing.psd", firstBytes(raw, raw.size() - 1), 40, 30},
      {"rows-cut.pict", firstBytes(pict, pict.size() - 100), 12, 40},
  };
  ScratchDir dir;
  FakeExiftool exiftool;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(dir.file(c.name), c.bytes);
    const ImageInfo info = facts(dir.file(c.name));
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
  }
}

// ===========================================================================
// JPEG header probe

TEST(JfifProbe, CodingProcessAndProfileDescription) {
  std::wstring rocket = photoline::widenPath(samplePath("rocket.jpg"));
  // The probe reads the JPEG header on its own, without the image library. 0 stands for a baseline
  // file and 2 for a progressive one, as the second half shows.
  const auto probe = photoline::jfif::LoadJfifProbe(rocket.data());
  EXPECT_EQ(probe.codingProcess, 0);
  EXPECT_EQ(std::wstring(probe.profileDescription.get()), L"Adobe RGB (1998)");

  ScratchDir dir;
  writeBytes(dir.file("progressive.jpg"), encode(".jpg", gradient(40, 30, CV_8UC3), {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
  std::wstring progressive = photoline::widenPath(dir.file("progressive.jpg"));
  const auto p = photoline::jfif::LoadJfifProbe(progressive.data());
  EXPECT_EQ(p.codingProcess, 2);
  // The pointer must be non-null even without a profile: the text is then an empty string. It is
  // asserted first because the next line dereferences it.
  ASSERT_NE(p.profileDescription, nullptr);
  EXPECT_EQ(p.profileDescription[0], L'\0');
}

TEST(JfifProbe, ReassemblesTheProfileFromItsSegments) {
  // The description can be read only when the chunks are joined correctly, so it serves as the
  // check that no byte was lost or swapped.
  const Bytes icc = iccProfile(L"Split across segments");
  const Bytes jpeg = encode(".jpg", gradient(16, 16, CV_8UC3));
  const std::size_t half = icc.size() / 2;
  // The two chunks meet at `half`, with no gap or overlap, and both state a total of 2. The
  // "repeated" case thus offers three segments where two are announced and must give no
  // description.
  const Bytes first = iccChunk(icc, 0, half, 1, 2), second = iccChunk(icc, half, icc.size(), 2, 2);
  const struct {
    const char* name;
    std::vector<Bytes> segments;
    const wchar_t* description;
  } cases[] = {
      {"in order", {first, second}, L"Split across segments"},
      {"out of order", {second, first}, L"Split across segments"},
      {"one missing", {first}, L""},
      {"repeated", {first, first, second}, L""},
      {"not an ICC segment", {Bytes{'F', 'P', 'X', 'R', 0, 1, 2}}, L""},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(dir.file("p.jpg"), withApp2(jpeg, c.segments));
    std::wstring path = photoline::widenPath(dir.file("p.jpg"));
    const auto probe = photoline::jfif::LoadJfifProbe(path.data());
    // The coding process is found whether or not the profile can be put together, so a bad profile
    // does not spoil the rest of the probe.
    EXPECT_EQ(probe.codingProcess, 0);
    EXPECT_EQ(std::wstring(probe.profileDescription.get()), c.description);
  }
  // Through the export: the probe's text is the profile name.
  writeBytes(dir.file("p.jpg"), withApp2(jpeg, {second, first}));
  // The segments are left out of order on purpose, so the full route is checked for sorting them
  // as well as for passing the text on.
  EXPECT_EQ(nameOf(facts(dir.file("p.jpg")).profile), u"Split across segments");
}

TEST(JfifProbe, FilesThatAreNoJpeg) {
  ScratchDir dir;
  const Bytes jpeg = bytesOf(samplePath("rocket.jpg"));
  writeBytes(dir.file("zero.jpg"), {});
  writeBytes(dir.file("png.jpg"), bytesOf(samplePath("smarties.png")));
  writeBytes(dir.file("cut.jpg"), Bytes(jpeg.begin(), jpeg.begin() + 300));  // inside the ICC segment
  // The segment states length 1, less than the two bytes the length field itself takes. Accepting
  // it would bring the reader to the FF C0 that follows, so the expected -1 shows that it stopped.
  writeBytes(dir.file("bad-length.jpg"), Bytes{0xFF, 0xD8, 0xFF, 0xE2, 0x00, 0x01, 0xFF, 0xC0});
  for (const char* name : {"missing.jpg", "zero.jpg", "png.jpg", "cut.jpg", "bad-length.jpg"}) {
    SCOPED_TRACE(name);
    std::wstring path = photoline::widenPath(dir.file(name));
    const auto probe = photoline::jfif::LoadJfifProbe(path.data());
    EXPECT_EQ(probe.codingProcess, -1);
    ASSERT_NE(probe.profileDescription, nullptr);
    EXPECT_EQ(probe.profileDescription[0], L'\0');
  }
}

// ===========================================================================
// DNG route and probe

TEST(DngRoute, SizeFromTheProbeAndNothingElse) {
  ScratchDir dir;
  // A profile is embedded on purpose: the DNG route must leave the profile fields at their initial
  // values even though one is there to find.
  writeBytes(dir.file("shot.dng"), makeDng(64, 48, true, iccProfile()));
  FakeExiftool exiftool;
  const ImageInfo info = facts(dir.file("shot.dng"));
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  expectInitialExceptSize(info);
  EXPECT_EQ(info.profile.status, 0);
  EXPECT_TRUE(nameOf(info.profile).empty());
  EXPECT_EQ(info.status, 0);
  EXPECT_FALSE(exiftool.ran());
  // The image library cannot read a DNG.
  EXPECT_EQ(profileOf(dir.file("shot.dng")).status, 5);
}

TEST(DngRoute, UnreadableDngIsStatus5) {
  ScratchDir dir;
  writeBytes(dir.file("zero.dng"), {});
  writeBytes(dir.file("random.dng"), Bytes(4000, 0x99));
  for (const char* name : {"missing.dng", "zero.dng", "random.dng"}) {
    SCOPED_TRACE(name);
    const ImageInfo info = facts(dir.file(name));
    // A failed DNG read gives a size of 0 and not -1, since the probe's result is passed on.
    // Status is the field that tells failure from success.
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 0);
    expectInitialExceptSize(info);
    EXPECT_EQ(info.status, 5);
  }
}

TEST(DngProbe, FindsTheFullResolutionDirectory) {
  // A second, larger preview in the chain must not be taken for the main image.
  TiffWriter chained(false);
  // The first directory is a 16 x 12 preview marked by subfile type 1. The 4000 x 3000 one behind
  // it has the same mark, so neither position nor size can be used to pick the main image.
  chained.addIfd({chained.longEntry(254, 1), chained.longEntry(256, 16), chained.longEntry(257, 12)});
  chained.addIfd({chained.longEntry(254, 1), chained.longEntry(256, 4000), chained.longEntry(257, 3000)}, true);
  // Uses SHORT entries for the size where the others use LONG, so the probe has to accept both
  // types.
  chained.addIfd({chained.shortEntry(256, 300), chained.shortEntry(257, 200)}, true);  // subfile type 0 by default

  // A directory whose next pointer leads back to itself.
  TiffWriter loop(true);
  loop.addIfd({loop.longEntry(254, 1), loop.longEntry(256, 5), loop.longEntry(257, 5)});
  Bytes looped = loop.build();
  // The next pointer sits behind the 8-byte header, the 2-byte count and three 12-byte entries, at
  // offset 46. Its lowest byte is at 49, and setting it to 8 leads back to this same directory.
  // The directory is marked as a preview, so a reader that stops properly finds nothing and
  // reports 0 x 0.
  looped[8 + 2 + 3 * 12 + 3] = 8;  // next IFD offset (big-endian) = 8

  // Shared by the intact case and the truncated one. A cut at 40 bytes falls inside the third
  // entry of the first directory, before the list is complete.
  const Bytes dng = makeDng(30, 20, true);
  const struct {
    const char* name;
    Bytes bytes;
    int width, height;
  } cases[] = {
      {"thumbnail then SubIFD", dng, 30, 20},
      {"big-endian main image in IFD0", makeDng(24, 10, false, {}, true), 24, 10},
      {"chain of directories", chained.build(), 300, 200},
      {"directory loop", looped, 0, 0},
      {"truncated inside IFD0", Bytes(dng.begin(), dng.begin() + 40), 0, 0},
      {"not a TIFF", Bytes(100, 'x'), 0, 0},
      {"empty", {}, 0, 0},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(dir.file("p.dng"), c.bytes);
    std::wstring path = photoline::widenPath(dir.file("p.dng"));
    const auto info = photoline::rawsheet::GetDNGInfo(path.data());
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
  }
}

// ===========================================================================
// Camera raw route

TEST(RawRoute, OpensWithLibRawAndReadsTheEmbeddedProfile) {
  ScratchDir dir;
  // DNG content under a .cr2 name: the extension selects the raw route, while LibRaw recognises
  // the file by its content.
  writeBytes(dir.file("shot.cr2"), makeDng(64, 48, true, iccProfile()));
  writeBytes(dir.file("plain"), makeDng(40, 32, false));
  FakeExiftool exiftool;

  const ImageInfo info = facts(dir.file("shot.cr2"));
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  expectInitialExceptSize(info);
  // On this route a profile status of 1 goes with an embedded profile and 0 with none. The overall
  // status stays 0 in both cases.
  EXPECT_EQ(info.profile.status, 1);
  EXPECT_EQ(nameOf(info.profile), builtInSrgbName());
  EXPECT_EQ(info.status, 0);
  const ProfileInfo profile = profileOf(dir.file("shot.cr2"));
  EXPECT_EQ(profile.status, 1);
  EXPECT_EQ(nameOf(profile), builtInSrgbName());

  // No profile, no dot in the name: still the raw route, and never a guess.
  const ImageInfo plain = facts(dir.file("plain"));
  EXPECT_EQ(plain.width, 40);
  EXPECT_EQ(plain.height, 32);
  EXPECT_EQ(plain.profile.status, 0);
  EXPECT_TRUE(nameOf(plain.profile).empty());
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(profileOf(dir.file("plain")).status, 0);

  // The pixel data is never decoded: a file whose header opens but whose
  // pixels are cut short still reports the size and profile of its header.
  writeBytes(dir.file("cut.cr2"), makeDng(64, 48, false, iccProfile(), false, true));
  // The strip holds 16 bytes of the 6144 promised, so decoding would fail. Success here depends on
  // the reader stopping after the header.
  const ImageInfo cut = facts(dir.file("cut.cr2"));
  EXPECT_EQ(cut.width, 64);
  EXPECT_EQ(cut.height, 48);
  EXPECT_EQ(cut.profile.status, 1);
  EXPECT_EQ(nameOf(cut.profile), builtInSrgbName());
  EXPECT_EQ(cut.status, 0);
  EXPECT_FALSE(exiftool.ran());
}

TEST(RawRoute, FileLibRawCannotOpen) {
  ScratchDir dir;
  writeBytes(dir.file("random.cr2"), Bytes(4000, 0x5A));
  writeBytes(dir.file("zero.nef"), {});
  ASSERT_TRUE(cv::imwrite(dir.file("photo.png"), gradient(8, 8, CV_8UC3)));
  // Renamed afterwards because cv::imwrite picks its encoder from the extension. The result is a
  // good PNG with an extension that leads to the raw route, where LibRaw cannot open it.
  fs::rename(dir.file("photo.png"), dir.file("photo.tga"));
  for (const char* name : {"random.cr2", "zero.nef", "photo.tga", "missing.cr2"}) {
    SCOPED_TRACE(name);
    const ImageInfo info = facts(dir.file(name));
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 0);
    expectInitialExceptSize(info);
    EXPECT_EQ(info.status, 5);
    const ProfileInfo profile = profileOf(dir.file(name));
    // As on the PNG route, ProfileName reports "no profile" and not a failure, even for the
    // missing file.
    EXPECT_EQ(profile.status, 0);
    EXPECT_TRUE(nameOf(profile).empty());
  }
}

// ===========================================================================
// Colour-space guess

TEST(ColorSpaceGuess, RulesOnCapturedOutput) {
  // Two tags, ColorSpace and InteropIndex, are enough for sRGB; the other three added to them give
  // Adobe RGB. Without InteropIndex nothing is guessed, however many of the rest are present. Tags
  // are found by name anywhere in a line and in either case, which is why MediaWhitePoint counts.
  const struct {
    const char* name;
    const char* captured;
    const char* guess;
  } cases[] = {
      {"colour space and interop index", kSrgbAnswer, "sRGB IEC61966-2.1"},
      {"all five tags", kAdobeAnswer, "Adobe RGB (1998)"},
      {"all five, any case, several on one line",
       "COLORSPACE interopINDEX\nwhitepoint\nPrimaryChromaticities GAMMA", "Adobe RGB (1998)"},
      {"no interop index", "[EXIF] ColorSpace: sRGB\n[EXIF] WhitePoint: 1\n[EXIF] PrimaryChromaticities: 1\nGamma",
       ""},
      {"white point, primaries and gamma only", "WhitePoint\nPrimaryChromaticities\nGamma\n", ""},
      {"MediaWhitePoint counts as a white point",
       "[EXIF] ColorSpace: 1\n[EXIF] InteropIndex: R98\n[ICC_Profile] MediaWhitePoint: 0.9 1 1.1\n"
       "PrimaryChromaticities\nGamma\n",
       "Adobe RGB (1998)"},
      {"values never matter", "[EXIF] ColorSpace: Adobe RGB\n[EXIF] InteropIndex: Adobe RGB\n", "sRGB IEC61966-2.1"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The guess prints a line for each line it reads, so output is captured to keep the test log
    // readable. The capture has to be ended in each pass before the next one can begin.
    testing::internal::CaptureStdout();
    const std::string guess = pf::guessFromExiftoolOutput(c.captured);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(guess, c.guess);
  }
}

TEST(ColorSpaceGuess, PrintsOneDebugLinePerOutputLine) {
  testing::internal::CaptureStdout();
  // Covers a normal line, an empty line between two line feeds and a last line without one. The
  // lengths exclude the line feed: 23, 0 and 22.
  pf::guessFromExiftoolOutput("[EXIF] ColorSpace: sRGB\n\nlast without line feed");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "LINE-> [EXIF] ColorSpace: sRGB  length: 23\n"
            "LINE->   length: 0\n"
            "LINE-> last without line feed  length: 22\n");
  testing::internal::CaptureStdout();
  pf::guessFromExiftoolOutput("");
  std::fflush(stdout);
  // Empty output has no lines at all, not one empty line, so nothing may be printed.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ColorSpaceGuess, CapturesStandardOutputThroughARemovedTemporaryFile) {
  ScratchDir tmp;
  std::string captured, missing;
  {
    // Points temporary files at a folder that holds nothing else, so that leftovers can be
    // detected afterwards. The strings are declared outside the block because they are checked
    // after the variable is reset.
    photoline::testkit::ScopedEnv tmpdir("TMPDIR", tmp.path());
    // The program receives a backslash and an n and turns them into a line feed itself. The
    // arguments reach it without a shell in between.
    captured = pf::runAndCapture({"printf", "one\\ntwo"});
    missing = pf::runAndCapture({"photoline-no-such-program"});
  }
  const bool empty = fs::is_empty(tmp.path());
  EXPECT_EQ(captured, "one\ntwo");
  // A program that cannot be started is indistinguishable from one that prints nothing.
  EXPECT_EQ(missing, "");
  EXPECT_TRUE(empty);
}

TEST(ColorSpaceGuess, ExiftoolMissingOrSilentGivesNoName) {
  ScratchDir dir;
  ASSERT_TRUE(cv::imwrite(dir.file("rgb.bmp"), gradient(4, 4, CV_8UC3)));
  ImageInfo info;
  {
    photoline::testkit::ScopedEnv path("PATH", dir.path());  // no exiftool here
    // The picture itself is read as usual: a failed guess costs the profile name but must leave
    // status 0.
    info = facts(dir.file("rgb.bmp"));
  }
  EXPECT_EQ(info.status, 0);
  EXPECT_TRUE(nameOf(info.profile).empty());
}

// ===========================================================================
// Paths

TEST(Paths, SpecialCharactersReachEveryReaderAndExiftoolUnchanged) {
  ScratchDir dir;
  // Quotes, a dollar sign, a semicolon and a star would change meaning in a shell command line,
  // and the accented and Chinese letters need correct conversion to wide text and back.
  const std::string odd = "blank 'single' \"double\" $HOME ; * \u00e9t\u00e9 \u5199\u771f";
  const cv::Mat rgb = gradient(11, 5, CV_8UC3);
  writeBytes(dir.file(odd + ".png"), encode(".png", rgb));
  writeBytes(dir.file(odd + ".jpg"), bytesOf(samplePath("rocket.jpg")));
  writeBytes(dir.file(odd + ".cr2"), makeDng(40, 30, false, iccProfile()));  // LibRaw wants 22 pixels a side
  // Smaller than the raw fixture above because a .dng is measured by the project's own probe and
  // not by LibRaw.
  writeBytes(dir.file(odd + ".dng"), makeDng(20, 10, true));
  writeBytes(dir.file(odd + ".bmp"), encode(".bmp", rgb));

  FakeExiftool exiftool;
  exiftool.answer(kSrgbAnswer);
  EXPECT_EQ(facts(dir.file(odd + ".png")).width, 11);
  // The path must come through as one argument, byte for byte. The fake keeps the latest run
  // alone, so this is checked before the next file that causes a guess.
  EXPECT_EQ(exiftool.args().back(), dir.file(odd + ".png"));
  EXPECT_EQ(nameOf(facts(dir.file(odd + ".jpg")).profile), u"Adobe RGB (1998)");
  EXPECT_EQ(facts(dir.file(odd + ".cr2")).width, 40);
  EXPECT_EQ(profileOf(dir.file(odd + ".cr2")).status, 1);
  EXPECT_EQ(facts(dir.file(odd + ".dng")).width, 20);
  const ImageInfo bmp = facts(dir.file(odd + ".bmp"));
  EXPECT_EQ(bmp.width, 11);
  EXPECT_EQ(nameOf(bmp.profile), u"sRGB IEC61966-2.1");
  // The JPEG has a profile and the raw and DNG routes do not guess, so the BMP is the latest file
  // the fake was asked about.
  EXPECT_EQ(exiftool.args().back(), dir.file(odd + ".bmp"));
}

TEST(Paths, RealExiftoolReadsAnOddlyNamedFile) {
  ScratchDir dir;
  const std::string path = dir.file("a b 'c' \"d\" \u00e9.jpg");
  writeBytes(path, bytesOf(samplePath("text_defocus.jpg")));
  EXPECT_EQ(nameOf(facts(path).profile), u"sRGB IEC61966-2.1");
}

TEST(Paths, LeadingDashIsNeverAnOption) {
  ScratchDir dir;
  ASSERT_TRUE(cv::imwrite(dir.file("-ver.bmp"), gradient(4, 4, CV_8UC3)));
  writeBytes(dir.file("-x.jpg"), bytesOf(samplePath("text_defocus.jpg")));
  const fs::path here = fs::current_path();
  // A path can begin with a dash only when it is relative, so the test has to work from inside the
  // folder. This changes the whole process and must be undone.
  fs::current_path(dir.path());
  ImageInfo real, fake;
  std::vector<std::string> args;
  real = facts("-x.jpg");  // the real exiftool reads the file
  {
    // The fake is limited to this block, and its arguments are copied out because its folder
    // disappears with it.
    FakeExiftool exiftool;
    fake = facts("-ver.bmp");
    args = exiftool.args();
  }
  // Goes back before the checks, because the fatal ASSERT below would leave the test at once and
  // the tests after it would run in the wrong folder.
  fs::current_path(here);
  EXPECT_EQ(nameOf(real.profile), u"sRGB IEC61966-2.1");
  EXPECT_EQ(fake.width, 4);
  ASSERT_FALSE(args.empty());
  // The "./" keeps the name from being read as an option while it still means the same file. An
  // absolute path starts with a slash and is passed on unchanged, as the next check shows.
  EXPECT_EQ(args.back(), "./-ver.bmp");
  EXPECT_EQ(pf::exiftoolArguments("/abs/-x.jpg").back(), "/abs/-x.jpg");
}

TEST(Paths, PathsLongerThanTheBufferAreRefusedNotCut) {
  ScratchDir dir;
  // 259 bytes fit with the terminator; one more does not. The file named by
  // the cut path exists, so a truncated path would be read.
  const std::string base = dir.path() + "/";
  // The fill length is worked out from the scratch folder's path, so that folder, fill and the 4
  // characters of ".png" add up to exactly 259 whatever the folder is called.
  const std::string fits = base + std::string(259 - base.size() - 4, 'f') + ".png";
  const std::string tooLong = base + std::string(260 - base.size() - 4, 'g') + ".png";
  ASSERT_EQ(fits.size(), 259u);
  ASSERT_EQ(tooLong.size(), 260u);
  writeBytes(fits, encode(".png", gradient(3, 2, CV_8UC4)));
  writeBytes(tooLong, encode(".png", gradient(3, 2, CV_8UC4)));
  // The same path without its last byte, so it ends in ".pn". It holds a good picture, so a reader
  // that cut the path would find a file to open.
  writeBytes(tooLong.substr(0, 259), encode(".png", gradient(3, 2, CV_8UC4)));
  EXPECT_EQ(facts(fits).width, 3);
  testing::internal::CaptureStdout();
  // The file exists under its full name as well. Status 5 therefore comes from the length of the
  // path and not from a missing file.
  const ImageInfo refused = facts(tooLong);
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(refused.status, 5);
  EXPECT_EQ(refused.width, -1);
}

TEST(Paths, NullPath) {
  testing::internal::CaptureStdout();
  const ImageInfo info = GetPictureFacts(nullptr);
  const ProfileInfo profile = ProfileName(nullptr);
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(info.width, 0);  // no extension: the raw route, which cannot open it
  EXPECT_EQ(info.status, 5);
  // The raw route's answer for a file it cannot open, so a null path and an unreadable raw file
  // look alike to the caller of ProfileName.
  EXPECT_EQ(profile.status, 0);
}

// ===========================================================================
// Files that crash, flood or hang a decoder end only the helper that reads
// them; the caller gets an unreadable record.

Bytes psdHeader(std::int32_t width, std::int32_t height) { return photoline::testkit::psdHeader(width, height); }
Bytes gifClaiming(int width, int height, bool transparent) {
  return photoline::testkit::gifClaiming(width, height, transparent);
}

TEST(Isolation, FilesThatCrashTheImageLibraryAreUnreadable) {
  ScratchDir dir;
  // Header fields that crash the library's PSD loader.
  writeBytes(dir.file("tall.psd"), psdHeader(64, -100));
  writeBytes(dir.file("wide.psd"), psdHeader(-57248, 255));
  FakeExiftool exiftool;
  for (const char* name : {"tall.psd", "wide.psd"}) {
    SCOPED_TRACE(name);
    const ImageInfo info = facts(dir.file(name));
    EXPECT_EQ(info.status, 5);
    EXPECT_EQ(info.width, -1);
    EXPECT_EQ(info.height, -1);
    expectInitialExceptSize(info);
    EXPECT_EQ(profileOf(dir.file(name)).status, 5);
  }
  EXPECT_FALSE(exiftool.ran());
}

TEST(Isolation, MemoryAndTimeLimitsOfTheHelper) {
  ScratchDir dir;
  // 20540 x 16392 pixels of one byte: 337 MB inside the helper, which the
  // default limit allows; under a 64 MB limit the file is unreadable.
  writeBytes(dir.file("claims.gif"), gifClaiming(20540, 16392, true));
  FakeExiftool exiftool;
  const ImageInfo within = facts(dir.file("claims.gif"));
  EXPECT_EQ(within.status, 0);
  EXPECT_EQ(within.width, 20540);
  EXPECT_EQ(within.height, 16392);
  {
    // Set in the middle of the process and still expected to apply to the next read, so the limit
    // cannot be a value remembered from the first one. The block ends the override before the
    // timing half of the test.
    ScopedEnv limit("PHOTOLINE_DECODE_MEMORY_MB", "64");
    const ImageInfo over = facts(dir.file("claims.gif"));
    EXPECT_EQ(over.status, 5);
    EXPECT_EQ(over.width, -1);
    EXPECT_EQ(profileOf(dir.file("claims.gif")).status, 5);
  }
  // A reader that never returns (here: waiting on a pipe nobody writes) is
  // ended at the time limit.
  ASSERT_EQ(mkfifo(dir.file("waits.bmp").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.file("waits.cr2").c_str(), 0600), 0);
  ScopedEnv seconds("PHOTOLINE_DECODE_SECONDS", "1");
  const ImageInfo waited = facts(dir.file("waits.bmp"));
  EXPECT_EQ(waited.status, 5);
  EXPECT_EQ(waited.width, -1);
  const ImageInfo raw = facts(dir.file("waits.cr2"));
  EXPECT_EQ(raw.status, 5);
  // The size follows the route's own convention for failure: 0 for raw, -1 for the BMP above.
  EXPECT_EQ(raw.width, 0);
  EXPECT_FALSE(exiftool.ran());
}

TEST(Isolation, WithoutItsHelperAFileIsUnreadableAndTheReasonIsPrintedOnce) {
  ScratchDir dir, empty;
  ASSERT_TRUE(cv::imwrite(dir.file("rgb.bmp"), gradient(4, 4, CV_8UC3)));
  ASSERT_TRUE(cv::imwrite(dir.file("rgb.png"), gradient(4, 4, CV_8UC3)));
  FakeExiftool exiftool;
  // An existing but empty folder, so looking for the helper there fails cleanly.
  ScopedEnv nowhere("PHOTOLINE_LIBEXEC_DIR", empty.path());
  testing::internal::CaptureStderr();
  const ImageInfo first = facts(dir.file("rgb.bmp"));
  // The same file again: the second failure must give the same record without printing the reason
  // a second time.
  const ImageInfo second = facts(dir.file("rgb.bmp"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(first.status, 5);
  EXPECT_EQ(second.status, 5);
  EXPECT_NE(said.find("photoline-facts-reader"), std::string::npos) << said;
  // The first and last positions of the name are equal just when it occurs once. The check before
  // it rules out that both are npos.
  EXPECT_EQ(said.find("photoline-facts-reader"), said.rfind("photoline-facts-reader")) << said;
  EXPECT_EQ(facts(dir.file("rgb.png")).status, 0);  // libpng reads headers in the caller
}

// Compares the profile bytes as well as the numbers. It lives in this unnamed namespace and not
// beside LibraryFacts, so gtest's templates would not find it by argument lookup; that is why
// tests write EXPECT_TRUE(a == b) and not EXPECT_EQ. A new field in LibraryFacts has to be added
// here and in describe().
bool operator==(const pf::LibraryFacts& a, const pf::LibraryFacts& b) {
  return a.loaded == b.loaded && a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
         a.channels == b.channels && a.colorType == b.colorType && a.transparent == b.transparent && a.icc == b.icc;
}

// Text for the failure message. It shows the length of the profile and not its bytes, so two
// different profiles of equal length print the same.
std::string describe(const pf::LibraryFacts& f) {
  return std::to_string(f.loaded) + " " + std::to_string(f.width) + "x" + std::to_string(f.height) + " bpp " +
         std::to_string(f.bitsPerPixel) + " ch " + std::to_string(f.channels) + " type " +
         std::to_string(f.colorType) + " tr " + std::to_string(f.transparent) + " icc " +
         std::to_string(f.icc.size());
}

// Pictures of random size, content and layout in every format the image
// library route reads, the same on every run.
std::vector<std::pair<std::string, Bytes>> randomPictures() {
  // The fixed seed makes the whole list depend on the order of the draws below. Inserting or
  // removing one changes the pictures that come after it.
  cv::RNG rng(20261221);
  const Bytes icc = iccProfile(L"Random test profile");
  std::vector<std::pair<std::string, Bytes>> out;
  for (int i = 0; i < 24; ++i) {
    // The upper bound is excluded, so widths run from 1 to 299 and heights from 1 to 199.
    // Single-pixel rows and columns are possible.
    const int width = rng.uniform(1, 300), height = rng.uniform(1, 200);
    const bool grey = rng.uniform(0, 3) == 0;
    cv::Mat picture(height, width, grey ? CV_8UC1 : CV_8UC3);
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    if (rng.uniform(0, 2) == 0) cv::GaussianBlur(picture, picture, cv::Size(9, 9), 3);
    std::vector<int> params{cv::IMWRITE_JPEG_QUALITY, rng.uniform(5, 101)};
    if (rng.uniform(0, 2) == 0) params.insert(params.end(), {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    Bytes jpeg = encode(".jpg", picture, params);
    // The whole profile goes in as chunk 1 of 1. The payload with its 14-byte head must stay
    // within what one segment can carry.
    if (rng.uniform(0, 2) == 0) jpeg = withApp2(jpeg, {iccChunk(icc, 0, icc.size(), 1, 1)});
    out.emplace_back("random" + std::to_string(i) + ".jpg", jpeg);
    const char* other[] = {".bmp", ".tif", ".ppm", ".pgm", ".webp"};
    const std::string ext = other[i % 5];
    // PPM stores colour and PGM grey, so a picture of the other kind is skipped. The JPEG of this
    // round is already in the list, and no random draw follows, so skipping does not disturb later
    // rounds.
    if (ext == ".ppm" && grey) continue;
    if (ext == ".pgm" && !grey) continue;
    out.emplace_back("random" + std::to_string(i) + ext, encode(ext, picture));
  }
  return out;
}

TEST(Isolation, TheHelperGivesTheRecordOfTheWholeInProcessLoad) {
  // The image library's facts as the helper reads them (a JPEG without its
  // pixels) against the whole picture loaded in this process, the way they
  // were always read: the same on every sample, fixture and random picture.
  ScratchDir dir;
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(fs::path(samplePath("rocket.jpg")).parent_path()))
    if (formatFromExtensionOf(entry.path().string()) >= 0) paths.push_back(entry.path().string());
  // Keeps the file and its path in step. Names must be unique, since a repeated one would
  // overwrite the earlier file and test the later one twice.
  auto add = [&](const std::string& name, const Bytes& bytes) {
    writeBytes(dir.file(name), bytes);
    paths.push_back(dir.file(name));
  };
  for (const auto& [name, bytes] : randomPictures()) add(name, bytes);
  const Bytes icc = iccProfile(L"Fixture profile");
  const Bytes rocket = bytesOf(samplePath("rocket.jpg"));
  add("split-profile.jpg", withApp2(bytesOf(samplePath("plant.jpg")),
                                    {iccChunk(icc, 0, 100, 1, 2), iccChunk(icc, 100, icc.size(), 2, 2)}));
  add("v5.bmp", bmpV5(gradient(12, 8, CV_8UC3)));
  add("grey.psd", psdFile(9, 5, 1, false));
  add("packed.psd", psdFile(300, 20, 3, true));
  add("rgba.tif", encode(".tif", gradient(10, 7, CV_8UC4)));
  add("rgb16.tif", encode(".tif", gradient(10, 7, CV_16UC3)));
  // Damaged JPEGs: cut anywhere, or bytes changed anywhere.
  cv::RNG rng(7);
  for (int i = 0; i < 40; ++i) {
    Bytes bytes = rocket;
    if (i % 2 == 0) {
      // Keeps at least 2 bytes and drops at least one. Odd rounds keep the length and overwrite 1
      // to 8 bytes, where a new value can happen to equal the old one.
      bytes.resize(static_cast<std::size_t>(rng.uniform(2, static_cast<int>(bytes.size()))));
    } else {
      for (int k = rng.uniform(1, 9); k > 0; --k)
        bytes[static_cast<std::size_t>(rng.uniform(0, static_cast<int>(bytes.size())))] =
            static_cast<unsigned char>(rng.uniform(0, 256));
    }
    add("damaged" + std::to_string(i) + ".jpg", bytes);
  }
  int loaded = 0;
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    const int format = formatFromExtensionOf(path);
    const std::optional<pf::LibraryFacts> helper = pf::libraryFactsOf(format, path.c_str());
    // A reply must arrive even for a damaged file: being unreadable is told by `loaded`, while an
    // empty optional means that the helper gave no usable answer.
    ASSERT_TRUE(helper.has_value());
    // Reads in this process, with the last argument asking for the whole picture. A crash here
    // would end the test program, so files that bring a loader down do not belong in this list.
    const pf::LibraryFacts whole = pf::readLibraryFacts(format, path.c_str(), true);
    // A JPEG whose scans hold an error the decoder cannot pass over has no
    // whole picture, but its header still reads: only such files may differ.
    if (!whole.loaded && format == 2) continue;
    // When neither side loaded the file, the two records must still agree, so failures outside
    // JPEG are compared too.
    EXPECT_TRUE(*helper == whole) << describe(*helper) << " / " << describe(whole);
    loaded += whole.loaded ? 1 : 0;
  }
  // Guards against a test that passes because nearly everything failed to load or was skipped.
  EXPECT_GT(loaded, 60);
}

TEST(Isolation, TheHelperGivesLibRawsFacts) {
  ScratchDir dir;
  writeBytes(dir.file("shot.cr2"), makeDng(64, 48, true, iccProfile()));
  writeBytes(dir.file("cut.cr2"), makeDng(64, 48, false, iccProfile(), false, true));
  writeBytes(dir.file("random.cr2"), noise(4000));
  for (const char* name : {"shot.cr2", "cut.cr2", "random.cr2", "missing.cr2"}) {
    // Both request kinds, the one for the picture facts and the one for the profile name, are sent
    // for each file, as the reader may fill different fields for them.
    for (const bool forInfo : {true, false}) {
      SCOPED_TRACE(std::string(name) + (forInfo ? " info" : " profile"));
      const std::optional<pf::RawFacts> helper = pf::rawFactsOf(dir.file(name).c_str(), forInfo);
      // Even the missing file gets a proper reply, with `opened` false and not an empty optional.
      ASSERT_TRUE(helper.has_value());
      const pf::RawFacts here = pf::readRawFacts(dir.file(name).c_str(), forInfo);
      EXPECT_EQ(helper->opened, here.opened);
      EXPECT_EQ(helper->width, here.width);
      EXPECT_EQ(helper->height, here.height);
      EXPECT_EQ(helper->profile, here.profile);
    }
  }
}

TEST(Isolation, MalformedRepliesAreRefused) {
  // Only a few fields are set; the rest keep their defaults and must survive the round trip as
  // well.
  pf::LibraryFacts facts;
  facts.loaded = true;
  facts.width = 3;
  facts.icc = "abc";
  const std::string reply = pf::encodeLibraryFacts(facts);
  ASSERT_TRUE(pf::decodeLibraryFacts(reply).has_value());
  EXPECT_TRUE(*pf::decodeLibraryFacts(reply) == facts);
  // One byte missing and one byte too many are both refused, so a reply has to be used up exactly.
  // A reply cut off when a helper dies is therefore not taken for a short but valid record.
  EXPECT_FALSE(pf::decodeLibraryFacts(reply.substr(0, reply.size() - 1)).has_value());
  EXPECT_FALSE(pf::decodeLibraryFacts(reply + "x").has_value());
  EXPECT_FALSE(pf::decodeLibraryFacts("").has_value());
  // The two kinds of reply must not be mistaken for each other, although both come from the same
  // helper.
  EXPECT_FALSE(pf::decodeRawFacts(reply).has_value());
  pf::RawFacts raw;
  raw.opened = true;
  raw.profile = "p";
  EXPECT_TRUE(pf::decodeRawFacts(pf::encodeRawFacts(raw)).has_value());
  EXPECT_FALSE(pf::decodeRawFacts(pf::encodeRawFacts(raw).substr(0, 10)).has_value());
}

// ===========================================================================
// One exiftool kept running for many files

TEST(KeptExiftool, AnswersAsAFreshExiftoolDoes) {
  ScratchDir dir;
  std::vector<std::string> paths;
  // Takes the whole sample folder without a filter on extension, since exiftool can be asked about
  // a file of any type.
  for (const auto& entry : fs::directory_iterator(fs::path(samplePath("rocket.jpg")).parent_path()))
    paths.push_back(entry.path().string());
  const Bytes defocus = bytesOf(samplePath("text_defocus.jpg"));
  // Names that could upset a line-based argument stream: a leading #, @ or dash, blanks at the
  // ends, a backslash, and bytes that are not valid UTF-8.
  for (const std::string name : {"blank 'single' \"double\" $HOME @at #hash.jpg", " leading and trailing .jpg ",
                                 "\u00e9t\u00e9 \u5199\u771f.jpg", "latin1 \xe9\xff.jpg", "-dash.jpg", "back\\slash.jpg"}) {
    writeBytes(dir.file(name), defocus);
    paths.push_back(dir.file(name));
  }
  writeText(dir.file("text.jpg"), "not a picture");
  paths.push_back(dir.file("text.jpg"));
  paths.push_back(dir.file("missing.jpg"));
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    const std::optional<std::string> kept = pf::keptExiftoolOutput(path);
    ASSERT_TRUE(kept.has_value());
    // The fresh run is the reference, compared byte for byte. The text file and the missing file
    // are included so that answers about failures agree too.
    EXPECT_EQ(*kept, pf::runAndCapture(pf::exiftoolArguments(path)));
  }
  EXPECT_GT(pf::keptExiftoolGroup(), 0);
  // Relative paths name the file in the current folder, wherever the kept
  // exiftool started.
  const fs::path here = fs::current_path();
  // The kept exiftool is already running and was started in another folder, so a relative name
  // passed on as it stands would point to the wrong place.
  fs::current_path(dir.path());
  const std::optional<std::string> relative = pf::keptExiftoolOutput("-dash.jpg");
  const std::string fresh = pf::runAndCapture(pf::exiftoolArguments("-dash.jpg"));
  fs::current_path(here);
  ASSERT_TRUE(relative.has_value());
  EXPECT_EQ(*relative, fresh);
  // Two empty answers would also be equal, so this makes sure that the file was really found.
  EXPECT_NE(fresh.find("InteropIndex"), std::string::npos);
  // A line feed cannot travel in exiftool's argument stream: a fresh one reads it.
  writeBytes(dir.file("line\nfeed.jpg"), defocus);
  // The empty optional tells the caller to start a fresh exiftool, and the next line checks that
  // the name still arrives that way.
  EXPECT_FALSE(pf::keptExiftoolOutput(dir.file("line\nfeed.jpg")).has_value());
  EXPECT_EQ(nameOf(facts(dir.file("line\nfeed.jpg")).profile), u"sRGB IEC61966-2.1");
}

TEST(KeptExiftool, RestartsWhenItDiesAndFollowsPath) {
  const std::string sample = samplePath("text_defocus.jpg");
  const std::string expected = pf::runAndCapture(pf::exiftoolArguments(sample));
  ASSERT_EQ(pf::keptExiftoolOutput(sample), expected);
  const int group = pf::keptExiftoolGroup();
  // Must hold before the kill below: with a group of 0, kill would signal the test's own process
  // group.
  ASSERT_GT(group, 0);
  // A negative number addresses the whole process group, so children of the kept exiftool end
  // along with it.
  ASSERT_EQ(kill(-group, SIGKILL), 0);
  // The first call after the kill must already give the full answer, so the restart is hidden from
  // the caller. The changed group number then proves that a new process replied.
  EXPECT_EQ(pf::keptExiftoolOutput(sample), expected);
  EXPECT_NE(pf::keptExiftoolGroup(), group);
  {
    // An exiftool that does not keep running: the kept one gives up and the
    // guesses come from fresh runs.
    FakeExiftool fake;
    fake.answer(kAdobeAnswer);
    // The fake prints its answer and exits, so it cannot serve as a kept process. It is noticed at
    // all because the search path has changed, which must make the kept one be looked up again.
    EXPECT_FALSE(pf::keptExiftoolOutput(sample).has_value());
    ScratchDir dir;
    ASSERT_TRUE(cv::imwrite(dir.file("rgb.bmp"), gradient(4, 4, CV_8UC3)));
    // Several rounds, so that giving up on the kept process is shown to be harmless for later
    // files as well as for the first.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nameOf(facts(dir.file("rgb.bmp")).profile), u"Adobe RGB (1998)");
  }
  // Back on the real PATH, a kept exiftool starts again.
  EXPECT_EQ(pf::keptExiftoolOutput(sample), expected);
}

TEST(KeptExiftool, ManyThreadsGetTheRecordsOfOneAtATime) {
  ScratchDir dir;
  std::vector<std::string> paths;
  for (const char* name : {"text_defocus.jpg", "plant.jpg", "rocket.jpg", "go-turns-two-280x360.jpeg"})
    paths.push_back(samplePath(name));
  const Bytes defocus = bytesOf(samplePath("text_defocus.jpg"));
  // Copies of a photo without a profile, so that several threads need a guess at the same time;
  // the samples with a profile mostly do without one.
  for (int i = 0; i < 8; ++i) {
    writeBytes(dir.file("copy " + std::to_string(i) + ".jpg"), defocus);
    paths.push_back(dir.file("copy " + std::to_string(i) + ".jpg"));
  }
  testing::internal::CaptureStdout();
  std::vector<std::u16string> alone;
  // The reference list, read one file after another before a thread is started.
  for (const auto& path : paths) alone.push_back(nameOf(facts(path).profile));
  // Sized in advance: the threads write to different elements of a vector that does not grow, so
  // they need no lock.
  std::vector<std::u16string> together(paths.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Thread t takes every fourth path from t on. With 12 paths, thread 1 handles 1, 5 and 9,
      // and no index is shared.
      for (std::size_t i = t; i < paths.size(); i += 4) together[i] = nameOf(facts(paths[i]).profile);
    });
  // Must come before the capture ends and the results are compared, since both need the threads to
  // be finished.
  for (auto& thread : threads) thread.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(together, alone);
  // Entry 0 is the original photo and entry 4 its first copy. Naming them here rules out two lists
  // that agree because the guesses all came back empty.
  EXPECT_EQ(alone[0], u"sRGB IEC61966-2.1");
  EXPECT_EQ(alone[4], u"sRGB IEC61966-2.1");
}

}  // namespace
