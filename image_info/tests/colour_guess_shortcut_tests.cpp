// Plain JPEGs and PNGs in which exiftool cannot find a colour-space tag are
// not given to it: checked against the real exiftool on drawn files of the
// class and just outside it, on the samples and on random damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "bad_images.h"
#include "fixtures.h"
#include "image_info.h"

namespace {

namespace fs = std::filesystem;
namespace pf = photoline::image_info;
using namespace photoline::image_info::fixtures;
using namespace photoline::testkit;

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// `a` is taken by value, so appending to the shared opencvJpeg() or opencvPng() bytes leaves those
// unchanged for the next case.
Bytes plus(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool inClass(const std::string& path) {
  return pf::holdsNoColorTags(formatFromExtensionOf(path), path.c_str());
}

// What the record and standard output get from the real exiftool's answer
// for the file: the debug lines and the guess.
struct Guess {
  // The debug lines printed while guessing, compared as text so that a missing or added line fails
  // too.
  std::string lines;
  std::string name;
};

// Runs the real answer through the library's own guessFromExiftoolOutput, so both sides of a
// comparison are made by the same parser. A missing answer is recorded as a failure and then
// treated as empty output, which lets the remaining cases run.
Guess fromRealExiftool(const std::string& path) {
  const std::optional<std::string> answer = pf::keptExiftoolOutput(path);  // as a fresh one answers
  EXPECT_TRUE(answer.has_value());
  testing::internal::CaptureStdout();
  // The guess has to be made before the capture is read, because the debug lines are printed
  // during this call.
  const std::string name = pf::guessFromExiftoolOutput(answer.value_or(""));
  return {testing::internal::GetCapturedStdout(), name};
}

// One run of the real exiftool on all the files: nothing on standard error,
// and on standard output only a header line per file and the count.
void expectSilentExiftool(const std::vector<std::string>& paths) {
  // Guards paths.front() below. A failed assertion leaves only this helper; the calling test
  // carries on, marked as failed.
  ASSERT_FALSE(paths.empty());
  std::vector<std::string> argv = pf::exiftoolArguments(paths.front());
  // exiftoolArguments puts the path last, so dropping the last argument leaves the options, and
  // the whole list of files can follow them in a single run.
  argv.pop_back();
  argv.insert(argv.end(), paths.begin(), paths.end());
  const CapturedRun real = runCaptured(argv);
  std::string expected;
  for (const auto& path : paths) expected += "======== " + path + "\n";
  // The count is padded to five places: 12 files end with "   12 image files read". With a single
  // file neither the header nor the count is expected, only empty output.
  char count[64];
  std::snprintf(count, sizeof count, "%5zu image files read\n", paths.size());
  EXPECT_EQ(real.out, paths.size() == 1 ? "" : expected + count);
  EXPECT_EQ(real.err, "");
}

// The record goes back through `info`, since the caller must look at its status and colour type
// before it may compare the guess.
Guess fromFacts(const std::string& path, ImageInfo& info) {
  testing::internal::CaptureStdout();
  info = facts(path);
  const std::string lines = testing::internal::GetCapturedStdout();
  const std::u16string name = nameOf(info.profile);
  return {lines, std::string(name.begin(), name.end())};  // the guesses are ASCII
}

// Encoded once, on first use, and shared by every test; callers copy the bytes before changing
// them.
const Bytes& opencvJpeg() {
  static const Bytes jpeg = encode(".jpg", gradient(64, 48, CV_8UC3));
  return jpeg;
}

const Bytes& opencvPng() {
  static const Bytes png = encode(".png", gradient(8, 6, CV_8UC3));
  return png;
}

const Bytes kJfif = {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0};
const std::string kTagWords = "ColorSpace sRGB InteropIndex R98 WhitePoint PrimaryChromaticities Gamma";

struct Case {
  const char* name;
  Bytes file;
  // The two flags are separate because the class is narrower than "exiftool is silent": adobe.jpg
  // and trailer.png are outside it and still give no tags. The pair that must not occur is plain
  // with answers, as the shortcut would then lose a guess.
  bool plain;    // in the class: exiftool is not asked
  bool answers;  // the real exiftool prints colour tags for it
};

std::vector<Case> cases() {
  const Bytes& jpeg = opencvJpeg();
  const Bytes& png = opencvPng();
  // A complete small JPEG with Exif colour data of its own. Placed inside a JFXX segment, it shows
  // that tags nested there do not count as tags of the outer file.
  const Bytes thumbnail = withSegment(encode(".jpg", gradient(8, 8, CV_8UC3)), 0xE1, exifWithColorSpace());
  const Bytes xmp = bytes(
      "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') +
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:exif='http://ns.adobe.com/exif/1.0/' exif:ColorSpace='1'/>"
      "</rdf:RDF></x:xmpmeta>");
  Bytes badCrc = png;
  // A PNG ends with the checksum of its IEND chunk, so flipping the last byte spoils that checksum
  // and leaves the chunk layout whole.
  badCrc.back() ^= 0xFF;
  Bytes fill = jpeg;
  // Offset 2 is just behind the two-byte start-of-image marker, so the extra 0xFF comes directly
  // before the next marker.
  fill.insert(fill.begin() + 2, 0xFF);
  // Payloads with zero bytes inside are built with an explicit length, since a plain literal would
  // stop at the first zero: "ColorSpace\0sRGB" is 10 + 1 + 4 = 15 bytes. A wrong length would
  // silently change what the case tests. Dropping two bytes in cut-before-eoi.jpg removes exactly
  // the end-of-image marker.
  return {
      // The class: what the writers make, and tag words where exiftool never looks.
      {"opencv.jpg", jpeg, true, false},
      {"progressive.jpg", encode(".jpg", gradient(64, 48, CV_8UC3), {cv::IMWRITE_JPEG_PROGRESSIVE, 1}), true, false},
      {"restarts.jpg", encode(".jpg", gradient(64, 48, CV_8UC3), {cv::IMWRITE_JPEG_RST_INTERVAL, 1}), true, false},
      {"comment.jpg", withSegment(jpeg, 0xFE, bytes(kTagWords), true), true, false},
      {"second-jfif.jpeg", withSegment(jpeg, 0xE0, kJfif, true), true, false},
      {"jfxx-thumbnail-with-exif.jpg", withSegment(jpeg, 0xE0, plus(bytes(std::string("JFXX\0\x10", 6)), thumbnail), true),
       true, false},
      {"upper.JPE", jpeg, true, false},
      {"opencv.png", png, true, false},
      {"ancillary.png",
       withPngChunk(withPngChunk(withPngChunk(withPngChunk(withPngChunk(png, "tIME", {7, 228, 12, 21, 5, 30, 0}),
                                                           "bKGD", {0, 1, 0, 2, 0, 3}),
                                              "pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1}),
                                 "tRNS", {0, 1, 0, 2, 0, 3}),
                    "PLTE", {1, 2, 3, 4, 5, 6}),
       true, false},
      {"bad-crc.png", badCrc, true, false},
      // Just outside it.
      {"exif.jpg", withSegment(jpeg, 0xE1, exifWithColorSpace()), false, true},
      {"xmp.jpg", withSegment(jpeg, 0xE1, xmp, true), false, true},
      {"adobe.jpg", withSegment(jpeg, 0xEE, bytes(std::string("Adobe\0\x64\0\0\0\0\x01", 12)), true), false, false},
      {"other-app0.jpg", withSegment(jpeg, 0xE0, bytes(kTagWords), true), false, false},
      {"trailer.jpg", plus(jpeg, bytes("tail")), false, false},
      {"cut-before-eoi.jpg", Bytes(jpeg.begin(), jpeg.end() - 2), false, false},
      {"fill-byte.jpg", fill, false, false},
      {"jpeg-named.png", jpeg, false, false},
      {"png-named.jpg", png, false, false},
      {"gamma.png", withPngChunk(png, "gAMA", {0, 0, 0xB1, 0x8F}), false, true},
      {"text.png", withPngChunk(png, "tEXt", bytes(std::string("ColorSpace\0sRGB", 15))), false, true},
      {"srgb.png", withPngChunk(png, "sRGB", {0}), false, false},
      {"unknown-chunk.png", withPngChunk(png, "vpAg", {0, 0, 0, 8, 0, 0, 0, 6, 0}), false, false},
      {"trailer.png", plus(png, bytes("junk")), false, false},
  };
}

TEST(ColorGuessShortcut, DrawnFilesGiveWhatTheRealExiftoolGives) {
  ScratchDir dir;
  std::vector<std::string> plain;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // The case name becomes the file name because its extension takes part in the choice:
    // jpeg-named.png and png-named.jpg hold good pictures under the wrong one.
    const std::string path = dir.file(c.name);
    writeBytes(path, c.file);
    // Checks the classifier by itself; the comparison further down checks what the whole record
    // makes of the file.
    EXPECT_EQ(inClass(path), c.plain);
    if (c.plain) plain.push_back(path);
    const Guess expected = fromRealExiftool(path);
    EXPECT_EQ(!expected.lines.empty(), c.answers) << expected.lines;
    ImageInfo info;
    const Guess got = fromFacts(path, info);
    // The guess is compared only for a file that was read and has colour type 2. Other files have
    // had their class and exiftool's answer checked by now, and a plain one must not end up here,
    // or its case would prove nothing about the shortcut.
    if (info.status != 0 || info.colorType != 2) {
      EXPECT_FALSE(c.plain) << "a plain file the guess is not made for";
      continue;
    }
    EXPECT_EQ(got.lines, expected.lines);
    EXPECT_EQ(got.name, expected.name);
  }
  // One more run over all plain files together also covers standard error, which the comparisons
  // above do not look at.
  expectSilentExiftool(plain);
}

// Random damage and additions to plain files (segments and chunks of the
// class and outside it, changed bytes, cuts, tails): every file taken as
// plain is one on which the real exiftool prints nothing at all.
TEST(ColorGuessShortcut, RandomFilesTakenAsPlainAreSilentInTheRealExiftool) {
  // The fixed seed gives the same sequence of numbers on each run, so a failing file can be made
  // again.
  std::mt19937 random(1221);
  // Gives 0 to n - 1; n must not be 0.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::vector<std::pair<int, Bytes>> segments = {
      {0xE0, kJfif}, {0xFE, bytes(kTagWords)}, {0xDD, {0, 4}}, {0xE1, exifWithColorSpace()},
      {0xE2, bytes("ICC_PROFILE")}, {0xED, bytes("Photoshop 3.0")}, {0xE0, bytes("JFXX")}, {0xC4, {}}};
  const std::vector<std::pair<std::string, Bytes>> chunks = {
      {"pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1}}, {"tIME", {7, 228, 12, 21, 5, 30, 0}}, {"bKGD", {0, 1, 0, 2, 0, 3}},
      {"gAMA", {0, 0, 0xB1, 0x8F}}, {"tEXt", bytes(std::string("Gamma\0 2.2", 10))}, {"IDAT", {}}, {"IHDR", {1}}};
  ScratchDir dir;
  std::vector<std::string> plain;
  std::size_t total = 0;
  for (int i = 0; i < 300; ++i) {
    // Even numbers start from the JPEG and odd ones from the PNG, 150 files of each.
    const bool jpeg = i % 2 == 0;
    Bytes file = jpeg ? opencvJpeg() : opencvPng();
    // One to three changes are stacked on the same file, so later ones may hit bytes that an
    // earlier one added.
    for (int change = 0, changes = 1 + static_cast<int>(pick(3)); change < changes; ++change) {
      switch (pick(5)) {
        // Two of the five outcomes insert a segment or chunk, so that happens in about 40% of
        // changes; altering a byte, cutting the end and adding a byte get about 20% each.
        case 0:
        case 1:
          if (jpeg) {
            const auto& s = segments[pick(segments.size())];
            file = withSegment(file, s.first, s.second, pick(2) == 0);
          } else {
            const auto& c = chunks[pick(chunks.size())];
            file = withPngChunk(file, c.first, c.second);
          }
          break;
        case 2:
          file[pick(file.size())] = static_cast<unsigned char>(random());
          break;
        case 3:
          // Cuts 1 to 40 bytes off the end. The limit of size - 1 keeps at least one byte: from 11
          // bytes, pick gives 0 to 9, so at most 10 go.
          file.resize(file.size() - 1 - pick(std::min<std::size_t>(file.size() - 1, 40)));
          break;
        default:
          file.push_back(static_cast<unsigned char>(random()));
      }
    }
    const std::string path = dir.file("r" + std::to_string(i) + (jpeg ? ".jpg" : ".png"));
    writeBytes(path, file);
    ++total;
    if (inClass(path)) plain.push_back(path);
  }
  // Keeps the test from passing on nothing: of the 300 files, between 21 and 279 must be taken as
  // plain, so both outcomes of the classifier are well represented.
  ASSERT_GT(plain.size(), 20u);
  ASSERT_LT(plain.size(), total - 20);
  expectSilentExiftool(plain);
}

TEST(ColorGuessShortcut, SamplesTakenAsPlainAreSilentInTheRealExiftool) {
  std::vector<std::string> plain;
  // Looks at whatever lies in the sample folder itself, without its subfolders, so new samples are
  // covered with no change here.
  for (const auto& entry : fs::directory_iterator(fs::path(samplePath("rocket.jpg")).parent_path()))
    if (inClass(entry.path().string())) plain.push_back(entry.path().string());
  // The samples need not include a plain file, and expectSilentExiftool fails on an empty list.
  if (!plain.empty()) expectSilentExiftool(plain);
}

// A stand-in exiftool that counts its starts, in a folder first on the path.
class CountingExiftool {
 public:
  CountingExiftool() {
    // The script appends its arguments as one line to `calls` in its own folder and prints
    // nothing, so each start leaves one line in the log.
    writeBytes(dir_.file("exiftool"), "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls\"\n");
    // Without the execute permission the search along PATH would not run it.
    fs::permissions(dir_.file("exiftool"), fs::perms::owner_all);
    path_.emplace("PATH", pathWithFirst(dir_.path()));
  }
  // Starts that asked about path (a kept exiftool's starts name no file).
  std::size_t calls(const std::string& path) const {
    // The log is read afresh and is not cleared, so counts add up over the whole test.
    std::istringstream log(readFile(dir_.file("calls")));
    std::size_t n = 0;
    // The path is exiftool's last argument, so a line counts when it ends with it. The length is
    // compared first because the subtraction is unsigned and would wrap on a shorter line.
    for (std::string line; std::getline(log, line);)
      n += line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0;
    return n;
  }
  std::string folder() const { return dir_.path(); }

 private:
  ScratchDir dir_;
  // Declared after dir_ so that it is destroyed first, while the folder PATH points to still
  // exists. It is optional because its value needs dir_ and is set in the constructor's body.
  std::optional<ScopedEnv> path_;
};

TEST(ColorGuessShortcut, ExiftoolIsNotStartedForPlainFilesUnlessConfigured) {
  ScratchDir dir;
  writeBytes(dir.file("plain.jpg"), opencvJpeg());
  writeBytes(dir.file("plain.png"), opencvPng());
  writeBytes(dir.file("exif.jpg"), withSegment(opencvJpeg(), 0xE1, exifWithColorSpace()));
  ScratchDir home;
  // Both places of a user configuration are replaced, so that one belonging to whoever runs the
  // tests cannot switch the shortcut off.
  ScopedEnv noExiftoolHome("EXIFTOOL_HOME", nullptr);
  ScopedEnv homeWithoutConfig("HOME", home.path());
  CountingExiftool exiftool;
  facts(dir.file("plain.jpg"));
  facts(dir.file("plain.png"));
  EXPECT_EQ(exiftool.calls(dir.file("plain.jpg")), 0u);
  EXPECT_EQ(exiftool.calls(dir.file("plain.png")), 0u);
  facts(dir.file("exif.jpg"));
  EXPECT_EQ(exiftool.calls(dir.file("exif.jpg")), 1u);

  // A user configuration may define tags of its own: every file is asked about.
  ScratchDir configured;
  writeBytes(configured.file(".ExifTool_config"), "1;\n");
  {
    // Each variable is set in a block of its own, so the second check depends on HOME alone and
    // not on what the first one set.
    ScopedEnv variable("EXIFTOOL_HOME", configured.path());
    facts(dir.file("plain.jpg"));
  }
  {
    ScopedEnv variable("HOME", configured.path());
    facts(dir.file("plain.png"));
  }
  EXPECT_EQ(exiftool.calls(dir.file("plain.jpg")), 1u);
  EXPECT_EQ(exiftool.calls(dir.file("plain.png")), 1u);
  // A configuration beside the program counts as well. This step comes last because the file stays
  // in place, and the count for plain.jpg rises from 1 to 2.
  writeBytes(exiftool.folder() + "/.ExifTool_config", "1;\n");
  facts(dir.file("plain.jpg"));
  EXPECT_EQ(exiftool.calls(dir.file("plain.jpg")), 2u);
}

}  // namespace
