// A photo is prepared as it is displayed: turned by its Exif orientation and
// with its colours converted to sRGB from the profile it carries.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ReadyFrame/ReadyFrame.h"
#include "format_writers.h"
#include "prepare.h"
#include "test_support.h"

namespace photoline::prepare {
namespace {

using testkit::Bytes;
using testkit::ScratchDir;

// An upright product that no turn or mirror leaves as it is: an L on white.
cv::Mat uprightProduct() {
  cv::Mat photo(120, 200, CV_8UC3, cv::Scalar(255, 255, 255));
  cv::rectangle(photo, cv::Rect(30, 20, 40, 80), cv::Scalar(40, 60, 150), cv::FILLED);
  cv::rectangle(photo, cv::Rect(30, 80, 130, 20), cv::Scalar(150, 60, 40), cv::FILLED);
  cv::circle(photo, {150, 35}, 10, cv::Scalar(20, 160, 20), cv::FILLED);
  return photo;
}

// Where displayed pixel (x, y) is stored, for each Exif orientation, as the
// tag defines it (stored picture ws x hs).
cv::Point storedAt(int orientation, int x, int y, int ws, int hs) {
  switch (orientation) {
    case 2: return {ws - 1 - x, y};
    case 3: return {ws - 1 - x, hs - 1 - y};
    case 4: return {x, hs - 1 - y};
    case 5: return {y, x};
    case 6: return {y, hs - 1 - x};
    case 7: return {ws - 1 - y, hs - 1 - x};
    case 8: return {ws - 1 - y, x};
    default: return {x, y};
  }
}

bool swapsSides(int orientation) { return orientation >= 5; }

// The stored picture whose display under `orientation` is `displayed`.
cv::Mat storedFor(const cv::Mat& displayed, int orientation) {
  const cv::Size s = swapsSides(orientation) ? cv::Size(displayed.rows, displayed.cols) : displayed.size();
  cv::Mat stored(s, displayed.type());
  for (int y = 0; y < displayed.rows; ++y)
    for (int x = 0; x < displayed.cols; ++x)
      stored.at<cv::Vec3b>(storedAt(orientation, x, y, s.width, s.height)) = displayed.at<cv::Vec3b>(y, x);
  return stored;
}

// The displayed picture of a stored one.
cv::Mat displayedOf(const cv::Mat& stored, int orientation) {
  const cv::Size d = swapsSides(orientation) ? cv::Size(stored.rows, stored.cols) : stored.size();
  cv::Mat shown(d, stored.type());
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x)
      shown.at<cv::Vec3b>(y, x) = stored.at<cv::Vec3b>(storedAt(orientation, x, y, stored.cols, stored.rows));
  return shown;
}

// A little-endian TIFF structure whose first directory holds the orientation.
Bytes tiffWithOrientation(int orientation, bool bigEndian = false) {
  if (bigEndian)
    return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<unsigned char>(orientation),
            0, 0, 0, 0, 0, 0};
  return {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<unsigned char>(orientation),
          0, 0, 0, 0, 0, 0, 0};
}

Bytes exifSegment(int orientation, bool bigEndian) {
  Bytes payload{'E', 'x', 'i', 'f', 0, 0};
  const Bytes tiff = tiffWithOrientation(orientation, bigEndian);
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return payload;
}

PrepareOptions asShot(int size) {
  PrepareOptions o;
  o.size = size;
  o.fill = 0.9;
  o.variant = kVariantNone;
  return o;
}

cv::Mat prepared(const std::string& photo, const std::string& out, const PrepareOptions& options) {
  const PrepareResult r = prepareListing(photo, out, options);
  EXPECT_TRUE(r.written) << photo << ": " << r.error;
  return cv::imread(out, cv::IMREAD_UNCHANGED);
}

bool samePixels(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  const cv::Mat differ = a != b;
  return cv::countNonZero(differ.reshape(1)) == 0;
}

}  // namespace

// Each of the eight orientations gives the pixels of the upright twin: PNG
// with an eXIf chunk (lossless, so against the upright photo itself) and
// JPEG with an Exif segment (against its decoded pixels turned by the
// tag's definition), little- and big-endian.
TEST(Displayed, EveryExifOrientationGivesTheUprightTwin) {
  ScratchDir dir;
  const cv::Mat upright = uprightProduct();
  const std::string uprightPath = dir.file("upright.png");
  ASSERT_TRUE(cv::imwrite(uprightPath, upright));
  const cv::Mat want = prepared(uprightPath, dir.file("upright-out.png"), asShot(300));
  for (int o = 1; o <= 8; ++o) {
    const cv::Mat stored = storedFor(upright, o);
    const std::string png = dir.file("o" + std::to_string(o) + ".png");
    ASSERT_TRUE(testkit::writeBytes(png, testkit::withPngChunk(testkit::encode(".png", stored), "eXIf",
                                                               tiffWithOrientation(o))));
    PrepareResult r = prepareListing(png, dir.file("o-out.png"), asShot(300));
    EXPECT_EQ(r.orientation, o);
    EXPECT_TRUE(samePixels(cv::imread(dir.file("o-out.png"), cv::IMREAD_UNCHANGED), want)) << "PNG, orientation " << o;

    for (bool bigEndian : {false, true}) {
      const std::string jpeg = dir.file("o" + std::to_string(o) + ".jpg");
      const Bytes plain = testkit::encode(".jpg", stored, {cv::IMWRITE_JPEG_QUALITY, 95});
      ASSERT_TRUE(testkit::writeBytes(jpeg, testkit::withSegment(plain, 0xE1, exifSegment(o, bigEndian), true)));
      const std::string twin = dir.file("twin.png");
      ASSERT_TRUE(cv::imwrite(twin, displayedOf(cv::imread(dir.file("o" + std::to_string(o) + ".jpg"),
                                                           cv::IMREAD_UNCHANGED), o)));
      const cv::Mat got = prepared(jpeg, dir.file("j-out.png"), asShot(300));
      EXPECT_TRUE(samePixels(got, prepared(twin, dir.file("twin-out.png"), asShot(300))))
          << "JPEG, orientation " << o << (bigEndian ? " (big-endian)" : "");
    }
  }
}

namespace {

using ProfileHandle = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

Bytes saveProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  return bytes;
}

// Adobe RGB (1998): its primaries, D65 white and a pure gamma of 563/256.
Bytes adobeRgbProfile() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  ProfileHandle p(cmsCreateRGBProfile(&white, &primaries, curves), cmsCloseProfile);
  cmsFreeToneCurve(gamma);
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", "Adobe RGB (1998)");
  cmsWriteTag(p.get(), cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  return saveProfile(p.get());
}

// An Adobe RGB colour in sRGB, worked out from the two spaces' definitions
// (both D65, so no white adaptation), clipped to the sRGB gamut.
cv::Vec3b adobeToSrgb(cv::Vec3b bgr) {
  const double a2x[3][3] = {{0.5767309, 0.1855540, 0.1881852}, {0.2973769, 0.6273491, 0.0752741},
                            {0.0270343, 0.0706872, 0.9911085}};
  const double x2s[3][3] = {{3.2404542, -1.5371385, -0.4985314}, {-0.9692660, 1.8760108, 0.0415560},
                            {0.0556434, -0.2040259, 1.0572252}};
  double lin[3], xyz[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) lin[c] = std::pow(bgr[2 - c] / 255.0, 563.0 / 256.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) xyz[i] += a2x[i][j] * lin[j];
  cv::Vec3b out;
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    for (int j = 0; j < 3; ++j) v += x2s[i][j] * xyz[j];
    v = std::clamp(v, 0.0, 1.0);
    v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    out[2 - i] = static_cast<unsigned char>(std::lround(v * 255));
  }
  return out;
}

// Four flat 64 x 64 patches (B, G, R) side by side in two rows.
cv::Mat patches(const std::vector<cv::Vec3b>& colours) {
  cv::Mat picture(128, 128, CV_8UC3);
  for (int i = 0; i < 4; ++i)
    picture(cv::Rect((i % 2) * 64, (i / 2) * 64, 64, 64)).setTo(cv::Scalar(colours[i][0], colours[i][1], colours[i][2]));
  return picture;
}

PrepareOptions whole(int size) {
  PrepareOptions o;
  o.size = size;
  o.fill = 1.0;
  o.variant = kVariantNone;
  return o;
}

cv::Vec3b centreOf(const cv::Mat& square, int patch) {
  return square.at<cv::Vec3b>((patch / 2) * 64 + 32, (patch % 2) * 64 + 32);
}

}  // namespace

// An Adobe RGB photo's colours come out as the same colours in sRGB (the
// strawberry red 176 that re-tagging alone left at 176 becomes 205); a photo
// tagged sRGB, and one with no profile, keep their pixels.
TEST(Displayed, ColoursAreConvertedToSrgbFromTheEmbeddedProfile) {
  ScratchDir dir;
  const std::vector<cv::Vec3b> colours{{40, 30, 176}, {60, 160, 40}, {180, 60, 30}, {128, 128, 128}};
  const cv::Mat picture = patches(colours);
  const Bytes jpeg = testkit::encode(".jpg", picture, {cv::IMWRITE_JPEG_QUALITY, 100});

  const std::string adobeJpeg = dir.file("adobe.jpg");
  const Bytes profile = adobeRgbProfile();
  ASSERT_TRUE(testkit::writeBytes(adobeJpeg, testkit::withApp2(jpeg, {testkit::iccChunk(profile, 0, profile.size(), 1, 1)})));
  const PrepareResult r = prepareListing(adobeJpeg, dir.file("adobe-out.png"), whole(128));
  ASSERT_TRUE(r.written) << r.error;
  EXPECT_TRUE(r.colourConverted);
  EXPECT_EQ(r.sourceProfile, "Adobe RGB (1998)");
  EXPECT_EQ(r.colourIntent, "relative colorimetric with black point compensation");
  const cv::Mat decoded = cv::imread(adobeJpeg, cv::IMREAD_COLOR);
  const cv::Mat out = cv::imread(dir.file("adobe-out.png"), cv::IMREAD_COLOR);
  for (int i = 0; i < 4; ++i) {
    const cv::Vec3b want = adobeToSrgb(centreOf(decoded, i));
    const cv::Vec3b got = centreOf(out, i);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2) << "patch " << i << " channel " << c;
  }
  EXPECT_GE(centreOf(out, 0)[2], 203);  // the red, not left at 176

  // sRGB-tagged and untagged: the decoded pixels as they are.
  const std::string srgb = dir.file("srgb.jpg"), plain = dir.file("plain.jpg");
  const Bytes srgbProfileBytes = testkit::iccProfile(L"sRGB IEC61966-2.1");
  ASSERT_TRUE(testkit::writeBytes(srgb, testkit::withApp2(jpeg, {testkit::iccChunk(srgbProfileBytes, 0,
                                                                                  srgbProfileBytes.size(), 1, 1)})));
  ASSERT_TRUE(testkit::writeBytes(plain, jpeg));
  for (const std::string& photo : {srgb, plain}) {
    const PrepareResult kept = prepareListing(photo, dir.file("kept.png"), whole(128));
    ASSERT_TRUE(kept.written) << kept.error;
    EXPECT_FALSE(kept.colourConverted);
    const cv::Mat keptPixels = cv::imread(dir.file("kept.png"), cv::IMREAD_COLOR);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(centreOf(keptPixels, i), centreOf(decoded, i)) << photo << " " << i;
  }
}

namespace {

// An uncompressed 8-bit RGB TIFF of the picture, in either byte order, with
// the profile in IFD0 (tag 34675).
Bytes tiffWithProfile(const cv::Mat& bgr, const Bytes& profile, bool little) {
  Bytes out;
  auto u16 = [&](unsigned v) {
    if (little) out.insert(out.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
    else out.insert(out.end(), {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
  };
  auto u32 = [&](unsigned long v) {
    for (int k = 0; k < 4; ++k) {
      const int shift = little ? 8 * k : 8 * (3 - k);
      out.push_back(static_cast<unsigned char>(v >> shift));
    }
  };
  struct Entry { unsigned tag, type; unsigned long count, value; };
  const unsigned long pixelsAt = 8, pixelBytes = static_cast<unsigned long>(bgr.total() * 3);
  const unsigned long bitsAt = pixelsAt + pixelBytes, profileAt = bitsAt + 6;
  const unsigned long ifdAt = profileAt + profile.size() + (profile.size() % 2);
  const std::vector<Entry> entries{{256, 4, 1, static_cast<unsigned long>(bgr.cols)},
                                   {257, 4, 1, static_cast<unsigned long>(bgr.rows)},
                                   {258, 3, 3, bitsAt},
                                   {259, 3, 1, 1},
                                   {262, 3, 1, 2},
                                   {273, 4, 1, pixelsAt},
                                   {277, 3, 1, 3},
                                   {278, 4, 1, static_cast<unsigned long>(bgr.rows)},
                                   {279, 4, 1, pixelBytes},
                                   {284, 3, 1, 1},
                                   {34675, 7, profile.size(), profileAt}};
  out.insert(out.end(), little ? std::initializer_list<unsigned char>{'I', 'I'} : std::initializer_list<unsigned char>{'M', 'M'});
  u16(42);
  u32(ifdAt);
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  out.insert(out.end(), rgb.datastart, rgb.dataend);
  for (int k = 0; k < 3; ++k) u16(8);
  out.insert(out.end(), profile.begin(), profile.end());
  if (profile.size() % 2) out.push_back(0);
  u16(static_cast<unsigned>(entries.size()));
  for (const Entry& e : entries) {
    u16(e.tag);
    u16(e.type);
    u32(e.count);
    if (e.type == 3 && e.count == 1) {
      u16(static_cast<unsigned>(e.value));
      u16(0);
    } else {
      u32(e.value);
    }
  }
  u32(0);
  return out;
}

}  // namespace

// A TIFF's embedded profile converts its colours as a JPEG's does, in both byte orders.
TEST(Displayed, TiffColoursAreConvertedFromTheirEmbeddedProfile) {
  ScratchDir dir;
  const cv::Mat picture = patches({{40, 30, 176}, {60, 160, 40}, {180, 60, 30}, {128, 128, 128}});
  for (bool little : {true, false}) {
    const std::string tiff = dir.file(little ? "adobe-ii.tif" : "adobe-mm.tif");
    ASSERT_TRUE(testkit::writeBytes(tiff, tiffWithProfile(picture, adobeRgbProfile(), little)));
    ASSERT_EQ(cv::norm(cv::imread(tiff, cv::IMREAD_COLOR), picture, cv::NORM_INF), 0) << "the TIFF as written";
    const PrepareResult r = prepareListing(tiff, dir.file("tiff-out.png"), whole(128));
    ASSERT_TRUE(r.written) << r.error;
    EXPECT_TRUE(r.colourConverted);
    EXPECT_EQ(r.sourceProfile, "Adobe RGB (1998)");
    const cv::Mat out = cv::imread(dir.file("tiff-out.png"), cv::IMREAD_COLOR);
    for (int i = 0; i < 4; ++i) {
      const cv::Vec3b want = adobeToSrgb(centreOf(picture, i)), got = centreOf(out, i);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2) << (little ? "II" : "MM") << " patch " << i;
    }
  }
}

namespace {

// A CMYK JPEG as Adobe's programs write it (samples inverted, Adobe marker)
// of four flat patches, with the profile in APP2.
Bytes cmykJpeg(const std::vector<cv::Vec4b>& inks, const Bytes& profile) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 128;
  info.image_height = 128;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  info.write_Adobe_marker = TRUE;
  jpeg_start_compress(&info, TRUE);
  jpeg_write_icc_profile(&info, profile.data(), static_cast<unsigned int>(profile.size()));
  std::vector<unsigned char> row(128 * 4);
  while (info.next_scanline < 128) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < 128; ++x) {
      const cv::Vec4b& ink = inks[(y / 64) * 2 + x / 64];
      for (int c = 0; c < 4; ++c) row[x * 4 + c] = static_cast<unsigned char>(255 - ink[c]);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  Bytes bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

}  // namespace

// A CMYK JPEG is converted through its profile (Ghostscript's SWOP profile,
// installed with Ghostscript): bare paper is white, full black is dark, cyan
// ink is blue-green, and the samples' Adobe inversion is undone.
TEST(Displayed, CmykJpegIsConvertedThroughItsProfile) {
  const std::string swop = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
  if (!std::filesystem::exists(swop)) GTEST_SKIP() << "no CMYK profile at " << swop;
  ScratchDir dir;
  const std::string photo = dir.file("cmyk.jpg");
  // Paper, full black, full cyan, full magenta + yellow (red).
  ASSERT_TRUE(testkit::writeBytes(photo, cmykJpeg({{0, 0, 0, 0}, {0, 0, 0, 255}, {255, 0, 0, 0}, {0, 255, 255, 0}},
                                                  testkit::bytesOf(swop))));
  const PrepareResult r = prepareListing(photo, dir.file("out.png"), whole(128));
  ASSERT_TRUE(r.written) << r.error;
  EXPECT_TRUE(r.colourConverted);
  const cv::Mat out = cv::imread(dir.file("out.png"), cv::IMREAD_COLOR);
  const cv::Vec3b paper = centreOf(out, 0), black = centreOf(out, 1), cyan = centreOf(out, 2), red = centreOf(out, 3);
  for (int c = 0; c < 3; ++c) EXPECT_GE(paper[c], 245) << c;
  for (int c = 0; c < 3; ++c) EXPECT_LE(black[c], 70) << c;
  EXPECT_GT(cyan[0], cyan[2] + 100);  // blue over red
  EXPECT_GT(red[2], red[0] + 100);    // red over blue
}

}  // namespace photoline::prepare
