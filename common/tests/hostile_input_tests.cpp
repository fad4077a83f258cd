// Files from outside that would take a process down: signatures of decoders
// the suite does not use planted in the files it reads, special files named as
// inputs, and JSON nested without end.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bad_images.h"
#include "common/file_reader.h"
#include "common/image_sniff.h"
#include "common/json_limits.h"
#include "common/read_image.h"
#include "test_support.h"

namespace photoline {
namespace {

using testkit::ScratchDir;

constexpr const char *kChildList = "PHOTOLINE_TEST_DECODE_LIST";

// A signature one of OpenCV's decoders looks for, and where.
struct Planted {
  const char *name;
  std::size_t offset;
  std::string bytes;
};

std::vector<Planted> decoderSignatures() {
  using namespace std::string_literals;
  return {
      {"BMP", 0, "BM"},
      {"Radiance HDR", 0, "#?RGBE\n"},
      {"Radiance HDR (alternative)", 0, "#?RADIANCE\n"},
      {"JPEG", 0, "\xFF\xD8\xFF"},
      {"WebP, RIFF", 0, "RIFF\x40\0\0\0WEBP"s},
      {"WebP, whole header", 0, "RIFF\x40\0\0\0WEBPVP8 \x20\0\0\0"s},
      {"Sun raster", 0, "\x59\xA6\x6A\x95"},
      {"PNM", 0, "P6\n"},
      {"PNM, vertical tab", 0, "P5\v"},
      {"PAM", 0, "P7\n"},
      {"PFM", 0, "PF\n"},
      {"PFM, grey", 0, "Pf "},
      {"TIFF, little-endian", 0, "II*\0"s},
      {"TIFF, big-endian", 0, "MM\0*"s},
      {"BigTIFF", 0, "II+\0"s},
      {"PNG", 0, "\x89PNG\r\n\x1A\n"},
      {"DICOM", 128, "DICM"},  // [16]
      {"JPEG 2000", 0, "\0\0\0\x0CjP  \r\n\x87\n"s},
      {"JPEG 2000 codestream", 0, "\xFF\x4F\xFF\x51"},
      {"OpenEXR", 0, "v/1\x01"},
      {"NITF (GDAL)", 0, "NITF02.10"},
      {"DTED (GDAL)", 140, "DTED"},
  };
}

// Files of every format the suite reads, written by OpenCV's own encoders.
std::vector<std::pair<std::string, std::string>> allowedFiles() {
  cv::Mat colour(40, 48, CV_8UC3), grey(40, 48, CV_8UC1);
  cv::randu(colour, 0, 256);
  cv::randu(grey, 0, 256);
  cv::Mat hdr;
  colour.convertTo(hdr, CV_32FC3, 1.0 / 255);
  std::vector<std::pair<std::string, std::string>> files;
  auto add = [&](const char *ext, const cv::Mat &image) {
    std::vector<uchar> bytes;
    if (cv::imencode(ext, image, bytes)) files.emplace_back(ext, std::string(bytes.begin(), bytes.end()));
  };
  for (const char *ext : {".jpg", ".png", ".tif", ".bmp", ".webp", ".ppm", ".sr", ".jp2"}) add(ext, colour);
  for (const char *ext : {".pgm", ".pbm", ".pam"}) add(ext, grey);
  for (const char *ext : {".hdr", ".exr"}) add(ext, hdr);
  return files;
}

// Decodes every path in the list in a child process, one after another,
// saying which it starts: the paths whose decoding ended the process.
std::set<std::string> pathsThatCrash(const std::vector<std::string> &paths) {
  std::set<std::string> crashed;
  std::size_t from = 0;
  while (from < paths.size()) {
    std::string list;
    for (std::size_t i = from; i < paths.size(); ++i) list += paths[i] + "\n";
    testkit::RunSetup setup;
    setup.environment = {{kChildList, list}};
    const testkit::CapturedRun run =
        testkit::runCaptured({"/proc/self/exe", "--gtest_filter=HostileImages.DecodeChild"}, setup);
    std::istringstream said(run.out);
    std::size_t started = 0, finished = 0;
    for (std::string word; said >> word;) {
      if (word == "start") ++started;
      if (word == "end") ++finished;
    }
    if (run.exitCode == 0 && finished == paths.size() - from) break;
    if (started == 0) {
      ADD_FAILURE() << "the decoding child did not start: " << run.err;
      break;
    }
    crashed.insert(paths[from + started - 1]);
    from += started;
  }
  return crashed;
}

}  // namespace

// Run by pathsThatCrash in a child process of its own.
TEST(HostileImages, DecodeChild) {
  const char *list = std::getenv(kChildList);
  if (list == nullptr) GTEST_SKIP() << "only run as the decoding child";
  std::istringstream paths(list);
  for (std::string path; std::getline(paths, path);) {
    std::cout << "start " << std::flush;
    imreadOrEmpty(path, cv::IMREAD_UNCHANGED);
    std::cout << "end " << std::flush;
  }
}

// Every decoder's signature, at every place it is looked for, inside a file
// of every format the suite reads: whatever the sniff lets through decodes
// without taking the process down, and what it refuses reaches no decoder.
TEST(HostileImages, EveryDecoderSignatureAtEveryPlaceItIsLookedFor) {
  ScratchDir dir;
  std::vector<std::string> paths;
  std::vector<ImageSniff> sniffs;
  const auto formats = allowedFiles();
  ASSERT_GE(formats.size(), 12u);
  int n = 0;
  for (const auto &[ext, file] : formats) {
    EXPECT_TRUE(sniffImage(file).readable) << ext;
    // Each signature alone, and each with DICOM's behind it: a decoder
    // that turns the file down hands it on to the ones after it.
    std::vector<std::vector<Planted>> plantings;
    for (const Planted &p : decoderSignatures()) {
      plantings.push_back({p});
      if (p.offset != 128) plantings.push_back({p, decoderSignatures()[16]});
    }
    for (const auto &planting : plantings) {
      std::string bytes = file;
      for (const Planted &p : planting) {
        if (bytes.size() < p.offset + p.bytes.size() + 16) bytes.resize(p.offset + p.bytes.size() + 16, '\0');
        bytes.replace(p.offset, p.bytes.size(), p.bytes);
      }
      const Planted &p = planting.front();
      // The whole file, and the file cut right after the last signature
      // (where a decoder reading on runs out of bytes).
      std::size_t cut = 0;
      for (const Planted &q : planting) cut = std::max(cut, q.offset + q.bytes.size());
      for (const std::string &variant : {bytes, bytes.substr(0, cut)}) {
        const std::string path = dir.file(std::to_string(n++) + ext);
        ASSERT_TRUE(testkit::writeBytes(path, variant));
        paths.push_back(path);
        sniffs.push_back(sniffImage(variant));
        std::string why;
        const cv::Mat read = sniffs.back().readable ? cv::Mat() : imreadOrEmpty(path, cv::IMREAD_COLOR, &why);
        if (!sniffs.back().readable) {
          EXPECT_TRUE(read.empty()) << p.name << " in " << ext;
          EXPECT_EQ(why, refusedImageReason(sniffs.back())) << p.name << " in " << ext;
        }
      }
    }
  }
  // The class of the file that once aborted every reader: a WebP-looking
  // header libwebp refuses, with DICM at byte 128.
  EXPECT_FALSE(sniffImage(std::string("RIFF\0\0\0\0WEBPVP8 ", 16) + std::string(112, '\0') + "DICM").readable);
  for (std::size_t zeros : {std::size_t{0}, std::size_t{112}})
    EXPECT_EQ(sniffImage(std::string("RIFF\0\0\0\0WEBPVP8 ", 16) + std::string(zeros, '\0') + "DICM").kind,
              zeros == 112 ? "DICOM" : "WebP");
  const std::set<std::string> crashed = pathsThatCrash(paths);
  EXPECT_TRUE(crashed.empty()) << crashed.size() << " files crashed the decoder, the first " << *crashed.begin();
  // Where the sniff lets a file through, OpenCV has a decoder for it.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (sniffs[i].readable) {
      EXPECT_TRUE(cv::haveImageReader(paths[i])) << paths[i] << " " << sniffs[i].kind;
    }
  }
}

TEST(HostileImages, RefusedFormatsAreNamed) {
  struct Case {
    std::string head;
    bool readable;
    const char *reason;
  };
  const Case cases[] = {
      {std::string(128, '\n') + "DICM", false, "DICOM files are not read"},
      {"PF\n0 5\n-1.0\n", false, "not an image photoline reads (PFM)"},
      {"GIF89a\1\0\1\0", false, "not an image photoline reads (GIF)"},
      {std::string("RIFF\0\0\0\0WEBPVP8 ", 16) + std::string(20, '\0'), false, "not an image (damaged WebP)"},
      {"NITF02.10", false, "not an image photoline reads (NITF)"},
      {"just some text", false, "not an image (unrecognised data)"},
      {"", false, "not an image (unrecognised data)"},
      {"P6x", false, "not an image (unrecognised data)"},  // OpenCV's PNM decoder wants a
                                                           // blank after P6
      {"P6 4 4 255\n", true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.head);
    const ImageSniff sniff = sniffImage(c.head);
    EXPECT_EQ(sniff.readable, c.readable);
    if (!c.readable) {
      EXPECT_EQ(refusedImageReason(sniff), c.reason);
    }
  }
}

// A FIFO nobody writes, a socket, a device or a folder is refused at once:
// nothing waits on it, and the reason is said.
TEST(SpecialFiles, AreRefusedBeforeAnyRead) {
  ScratchDir dir;
  const std::string fifo = dir.file("waits.png");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = dir.file("s.png");
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ::alarm(60);  // a regression blocks in open: end the test instead of the suite
  for (const std::string &path : {fifo, socketPath, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    const FileReader reader(path);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_TRUE(reader.notRegular());
    std::string why;
    EXPECT_TRUE(imreadOrEmpty(path, cv::IMREAD_COLOR, &why).empty());
    EXPECT_EQ(why, "not a regular file");
  }
  FileReader folder(dir.path());  // a folder opens, and its reads fail
  EXPECT_FALSE(folder.notRegular());
  EXPECT_EQ(folder.nextByte(), -1);
  EXPECT_EQ(folder.error(), EISDIR);
  ::alarm(0);
  ::close(s);
  // A regular file still reads, also through a link to it.
  ASSERT_TRUE(testkit::writeBytes(dir.file("plain"), "abc"));
  ASSERT_EQ(::symlink(dir.file("plain").c_str(), dir.file("link").c_str()), 0);
  FileReader linked(dir.file("link"));
  char got[3];
  EXPECT_EQ(linked.read(got, 3), 3u);
}

TEST(JsonLimits, NestingIsCountedOutsideStrings) {
  const std::string deep101 = std::string(101, '[') + std::string(101, ']');
  const std::string deep100 = std::string(100, '{');
  struct Case {
    std::string text;
    bool within;
  };
  const Case cases[] = {
      {"{\"a\": [1, 2, {\"b\": null}]}", true},
      {std::string(100, '[') + std::string(100, ']'), true},
      {deep101, false},
      {std::string(200000, '['), false},                  // unclosed, as a reproducer has it
      {"[\"" + std::string(500, '[') + "\"]", true},      // brackets inside a string
      {"[\"\\\"" + std::string(500, '{') + "\"]", true},  // after an escaped quote, still inside
      {"]]]]" + std::string(100, '['), true},             // stray closers do not lower the count below 0
      {deep100, true},
  };
  for (const Case &c : cases) EXPECT_EQ(jsonNestingWithin(c.text), c.within) << c.text.substr(0, 40);
  EXPECT_FALSE(jsonNestingWithin("[[[", 2));
}

}  // namespace photoline
