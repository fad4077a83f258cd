// Image facts of the formats the image library reads (JPEG, BMP, TIFF, PSD, ...).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "fixtures.h"

namespace {

using namespace photoline::image_info::fixtures;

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
    EXPECT_EQ(info.interlace, -1);
    EXPECT_EQ(info.bitDepth, -1);
    EXPECT_EQ(info.jpegProbeValue, -1);
  }
}

TEST(ImageLibraryRoute, RgbBmpWithoutProfileAsksExiftool) {
  ScratchDir dir;
  ASSERT_TRUE(cv::imwrite(dir.file("rgb.bmp"), gradient(10, 7, CV_8UC3)));
  {
    FakeExiftool exiftool;
    exiftool.answer(kAdobeAnswer);
    const ImageInfo info = facts(dir.file("rgb.bmp"));
    EXPECT_EQ(nameOf(info.profile), u"Adobe RGB (1998)");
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
  writeBytes(dir.file("zero.jpg"), Bytes{});
  writeBytes(dir.file("png.jpg"), bytesOf(samplePath("smarties.png")));
  writeBytes(dir.file("random.jpg"), Bytes(5000, 0x3C));
  writeBytes(dir.file("cut.jpg"), Bytes(jpeg.begin(), jpeg.begin() + 100));
  writeBytes(dir.file("v5.bmp"), bmpV5(gradient(12, 8, CV_8UC3)));
  writeBytes(dir.file("random.tif"), Bytes(5000, 0x3C));
  writeBytes(dir.file("random.gif"), Bytes(5000, 0x3C));
  FakeExiftool exiftool;
  for (const char* name : {"missing.jpg", "zero.jpg", "png.jpg", "random.jpg", "cut.jpg", "v5.bmp", "random.tif",
                           "random.gif"}) {
    SCOPED_TRACE(name);
    const ImageInfo info = facts(dir.file(name));
    expectUnreadable(info);
    EXPECT_EQ(info.profile.status, 0);
    EXPECT_TRUE(nameOf(info.profile).empty());
    EXPECT_EQ(profileOf(dir.file(name)).status, 5);
  }
  EXPECT_FALSE(exiftool.ran());
}

// Formats whose library loaders hang, crash or invent a picture on damaged
// files: good files load as before, damaged ones give status 5.
TEST(ImageLibraryRoute, FormatsWithRunawayLoadersReadGoodFiles) {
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
    const ImageInfo info = factsOfBytes(dir, c.name, c.bytes);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(info.colorType, c.colorType);
    EXPECT_EQ(profileOf(dir.file(c.name)).status, 0);
  }
}

TEST(ImageLibraryRoute, DamagedFilesOfRunawayLoadersGiveStatus5) {
  const Bytes pict = pictFile(12, 5);
  const std::string xbm = xbmText(40, 30);
  const Bytes packed = psdFile(40, 30, 3, true);
  const Bytes large = psdFile(40, 30, 3, true, true);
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
    const ImageInfo info = factsOfBytes(dir, c.name, c.bytes);
    expectUnreadable(info);
    EXPECT_EQ(profileOf(dir.file(c.name)).status, 5);
  }
  EXPECT_FALSE(exiftool.ran());
}

// Where the library has always loaded a file cut inside its pixels without
// running away, it still does: the size comes from the header.
TEST(ImageLibraryRoute, CutRawPsdAndPictPixelsStillGiveTheHeaderSize) {
  const Bytes raw = psdFile(40, 30, 3, false);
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
    const ImageInfo info = factsOfBytes(dir, c.name, c.bytes);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
  }
}

TEST(ImageLibraryRoute, JpegProfileSplitAcrossSegmentsIsTheName) {
  // The JPEG probe's text is the profile name, whatever order its segments come in.
  const Bytes icc = iccProfile(L"Split across segments");
  const std::size_t half = icc.size() / 2;
  ScratchDir dir;
  writeBytes(dir.file("p.jpg"), withApp2(encode(".jpg", gradient(16, 16, CV_8UC3)),
                                         {iccChunk(icc, half, icc.size(), 2, 2), iccChunk(icc, 0, half, 1, 2)}));
  EXPECT_EQ(nameOf(facts(dir.file("p.jpg")).profile), u"Split across segments");
}

}  // namespace
