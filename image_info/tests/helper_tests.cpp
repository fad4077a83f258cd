// The helper program that reads outside files: what crashes, floods or
// hangs a decoder ends only the helper, and its answers equal an in-process read.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "crafted_files.h"
#include "fixtures.h"
#include "image_info.h"
#include "tiff_writer.h"

namespace {

namespace fs = std::filesystem;
namespace pf = photoline::image_info;
using namespace photoline::image_info::fixtures;

// ===========================================================================
// Files that crash, flood or hang a decoder end only the helper that reads
// them; the caller gets an unreadable record.
TEST(Isolation, FilesThatCrashTheImageLibraryAreUnreadable) {
  ScratchDir dir;
  // Header fields that crash the library's PSD loader.
  writeBytes(dir.file("tall.psd"), psdHeader(64, -100));
  writeBytes(dir.file("wide.psd"), psdHeader(-57248, 255));
  FakeExiftool exiftool;
  for (const char* name : {"tall.psd", "wide.psd"}) {
    SCOPED_TRACE(name);
    const ImageInfo info = facts(dir.file(name));
    expectUnreadable(info);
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
  EXPECT_EQ(raw.width, 0);
  EXPECT_FALSE(exiftool.ran());
}

TEST(Isolation, WithoutItsHelperAFileIsUnreadableAndTheReasonIsPrintedOnce) {
  ScratchDir dir, empty;
  ASSERT_TRUE(cv::imwrite(dir.file("rgb.bmp"), gradient(4, 4, CV_8UC3)));
  ASSERT_TRUE(cv::imwrite(dir.file("rgb.png"), gradient(4, 4, CV_8UC3)));
  FakeExiftool exiftool;
  ScopedEnv nowhere("PHOTOLINE_LIBEXEC_DIR", empty.path());
  testing::internal::CaptureStderr();
  const ImageInfo first = facts(dir.file("rgb.bmp"));
  const ImageInfo second = facts(dir.file("rgb.bmp"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(first.status, 5);
  EXPECT_EQ(second.status, 5);
  EXPECT_NE(said.find("photoline-facts-reader"), std::string::npos) << said;
  EXPECT_EQ(said.find("photoline-facts-reader"), said.rfind("photoline-facts-reader")) << said;
  EXPECT_EQ(facts(dir.file("rgb.png")).status, 0);  // libpng reads headers in the caller
}

bool operator==(const pf::LibraryFacts& a, const pf::LibraryFacts& b) {
  return a.loaded == b.loaded && a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
         a.channels == b.channels && a.colorType == b.colorType && a.transparent == b.transparent && a.icc == b.icc;
}

std::string describe(const pf::LibraryFacts& f) {
  return std::to_string(f.loaded) + " " + std::to_string(f.width) + "x" + std::to_string(f.height) + " bpp " +
         std::to_string(f.bitsPerPixel) + " ch " + std::to_string(f.channels) + " type " +
         std::to_string(f.colorType) + " tr " + std::to_string(f.transparent) + " icc " +
         std::to_string(f.icc.size());
}

// Pictures of random size, content and layout in every format the image
// library route reads, the same on every run.
std::vector<std::pair<std::string, Bytes>> randomPictures() {
  cv::RNG rng(20261221);
  const Bytes icc = iccProfile(L"Random test profile");
  std::vector<std::pair<std::string, Bytes>> out;
  for (int i = 0; i < 24; ++i) {
    const int width = rng.uniform(1, 300), height = rng.uniform(1, 200);
    const bool grey = rng.uniform(0, 3) == 0;
    cv::Mat picture(height, width, grey ? CV_8UC1 : CV_8UC3);
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    if (rng.uniform(0, 2) == 0) cv::GaussianBlur(picture, picture, cv::Size(9, 9), 3);
    std::vector<int> params{cv::IMWRITE_JPEG_QUALITY, rng.uniform(5, 101)};
    if (rng.uniform(0, 2) == 0) params.insert(params.end(), {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    Bytes jpeg = encode(".jpg", picture, params);
    if (rng.uniform(0, 2) == 0) jpeg = withApp2(jpeg, {iccChunk(icc, 0, icc.size(), 1, 1)});
    out.emplace_back("random" + std::to_string(i) + ".jpg", jpeg);
    const char* other[] = {".bmp", ".tif", ".ppm", ".pgm", ".webp"};
    const std::string ext = other[i % 5];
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
    ASSERT_TRUE(helper.has_value());
    const pf::LibraryFacts whole = pf::readLibraryFacts(format, path.c_str(), true);
    // A JPEG whose scans hold an error the decoder cannot pass over has no
    // whole picture, but its header still reads: only such files may differ.
    if (!whole.loaded && format == 2) continue;
    EXPECT_TRUE(*helper == whole) << describe(*helper) << " / " << describe(whole);
    loaded += whole.loaded ? 1 : 0;
  }
  EXPECT_GT(loaded, 60);
}

TEST(Isolation, TheHelperGivesLibRawsFacts) {
  ScratchDir dir;
  writeBytes(dir.file("shot.cr2"), makeDng(64, 48, true, iccProfile()));
  writeBytes(dir.file("cut.cr2"), makeDng(64, 48, false, iccProfile(), false, true));
  writeBytes(dir.file("random.cr2"), noise(4000));
  for (const char* name : {"shot.cr2", "cut.cr2", "random.cr2", "missing.cr2"}) {
    for (const bool forInfo : {true, false}) {
      SCOPED_TRACE(std::string(name) + (forInfo ? " info" : " profile"));
      const std::optional<pf::RawFacts> helper = pf::rawFactsOf(dir.file(name).c_str(), forInfo);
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
  pf::LibraryFacts facts;
  facts.loaded = true;
  facts.width = 3;
  facts.icc = "abc";
  const std::string reply = pf::encodeLibraryFacts(facts);
  ASSERT_TRUE(pf::decodeLibraryFacts(reply).has_value());
  EXPECT_TRUE(*pf::decodeLibraryFacts(reply) == facts);
  EXPECT_FALSE(pf::decodeLibraryFacts(reply.substr(0, reply.size() - 1)).has_value());
  EXPECT_FALSE(pf::decodeLibraryFacts(reply + "x").has_value());
  EXPECT_FALSE(pf::decodeLibraryFacts("").has_value());
  EXPECT_FALSE(pf::decodeRawFacts(reply).has_value());
  pf::RawFacts raw;
  raw.opened = true;
  raw.profile = "p";
  EXPECT_TRUE(pf::decodeRawFacts(pf::encodeRawFacts(raw)).has_value());
  EXPECT_FALSE(pf::decodeRawFacts(pf::encodeRawFacts(raw).substr(0, 10)).has_value());
}

}  // namespace
