// The colour profile judged by its content, and the file's structure walked
// for a cut-off or repaired decode.
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>
#include <opencv2/imgcodecs.hpp>

#include "format_writers.h"
#include "listing.h"
#include "test_support.h"

using namespace photoline::listing;
namespace testkit = photoline::testkit;

namespace {

// An RGB profile made by Little CMS from a white point, primaries and one
// tone curve (gamma; 0: the sRGB curve), described as `name`.
testkit::Bytes rgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, double gamma, const wchar_t* name) {
  cmsToneCurve* curve = nullptr;
  if (gamma > 0) {
    // A plain power curve: 1.8 gives out = in^1.8 over the whole range, with no linear part near
    // black.
    curve = cmsBuildGamma(nullptr, gamma);
  } else {
    // Parametric type 4 takes g, a, b, c, d: (a*x + b)^g from d upwards and c*x below it. The two
    // parts must meet at d: 0.04045 / 12.92 and ((0.04045 + 0.055) / 1.055)^2.4 both give about
    // 0.00313.
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  }
  // All three entries point to one curve, so it is freed once below; the profile keeps its own
  // copy.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  // Replaces the description Little CMS gives by default, so that a test can set the name apart
  // from the colours.
  cmsMLUsetWide(text, "en", "US", name);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  cmsUInt32Number size = 0;
  // The first save, without a buffer, only reports the size; the second fills the buffer allocated
  // to it.
  cmsSaveProfileToMem(profile, nullptr, &size);
  testkit::Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

const cmsCIExyY kD65{0.3127, 0.3290, 1};
const cmsCIExyYTRIPLE kSrgbPrimaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};

testkit::Bytes fileBytes(const std::string& path) { return testkit::bytesOf(path); }

}  // namespace

// Names and colours are crossed on purpose: sRGB colours under another name must pass, and other
// colours named sRGB must fail. No profile at all counts as sRGB, while bytes that are no profile
// count as embedded but not as sRGB.
TEST(ColourProfile, JudgedByContentNotByName) {
  struct Case {
    const char* what;
    testkit::Bytes icc;
    bool srgb;
    const char* kind;
  } cases[] = {
      {"no profile", {}, true, "none"},
      {"Little CMS's sRGB", testkit::iccProfile(), true, "sRGB"},
      {"sRGB named like another", rgbProfile(kD65, kSrgbPrimaries, 0, L"Adobe RGB (1998)"), true, "sRGB"},
      {"Adobe RGB named sRGB", rgbProfile(kD65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, 563.0 / 256,
                                          L"my sRGB"), false, "Adobe RGB"},
      {"Display P3", rgbProfile(kD65, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, 0, L"Display P3"),
       false, "Display P3"},
      {"sRGB primaries on a gamma 1.8 curve", rgbProfile(kD65, kSrgbPrimaries, 1.8, L"sRGB-ish"), false, "other RGB"},
      {"not a profile", testkit::Bytes(200, 7), false, "unreadable"},
  };
  for (const Case& c : cases) {
    const ColourFacts facts = judgeProfile(c.icc);
    EXPECT_TRUE(facts.measured) << c.what;
    EXPECT_EQ(facts.srgb, c.srgb) << c.what << ": deltaE " << facts.deltaE;
    EXPECT_EQ(facts.kind, c.kind) << c.what;
    EXPECT_EQ(facts.embedded, !c.icc.empty()) << c.what;
  }
  // The name has no say in the verdict but must still be reported as the profile gives it.
  EXPECT_EQ(judgeProfile(rgbProfile(kD65, kSrgbPrimaries, 0, L"Adobe RGB (1998)")).description, "Adobe RGB (1998)");
}

// The profiles Ghostscript ships (Debian's ghostscript package): its sRGB
// passes, its esRGB, Adobe RGB (a98), ROMM and CMYK do not.
TEST(ColourProfile, GhostscriptsProfiles) {
  const std::string folder = "/usr/share/color/icc/ghostscript/";
  if (!std::filesystem::exists(folder + "srgb.icc")) GTEST_SKIP() << "no Ghostscript profiles";
  struct Case {
    const char* file;
    bool srgb;
    const char* kind;
  } cases[] = {{"srgb.icc", true, "sRGB"},   {"esrgb.icc", false, "other RGB"}, {"a98.icc", false, "Adobe RGB"},
               {"rommrgb.icc", false, "ROMM"}, {"default_cmyk.icc", false, "CMYK"}, {"sgray.icc", false, "grey"}};
  for (const Case& c : cases) {
    const ColourFacts facts = judgeProfile(fileBytes(folder + c.file));
    std::printf("%s: %s, deltaE %.3f, \"%s\"\n", c.file, facts.kind.c_str(), facts.deltaE, facts.description.c_str());
    EXPECT_EQ(facts.srgb, c.srgb) << c.file;
    EXPECT_EQ(facts.kind, c.kind) << c.file;
  }
}

TEST(FileLayout, CutShortOrRepairedFilesAreTold) {
  const testkit::ScratchDir dir;
  cv::Mat photo(240, 320, CV_8UC3);
  // Noise compresses badly, so the files have long image data and the cuts at a fifth and at half
  // fall inside it rather than in the headers.
  cv::randu(photo, 0, 255);
  const testkit::Bytes jpeg = testkit::encode(".jpg", photo, {cv::IMWRITE_JPEG_QUALITY, 90});
  const testkit::Bytes restarts =
      testkit::encode(".jpg", photo, {cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_RST_INTERVAL, 4});
  const testkit::Bytes png = testkit::encode(".png", photo);
  // A restart marker out of order: RST0 where RST1 belongs.
  testkit::Bytes swapped = restarts;
  // The markers run RST0 to RST7 and start over, so 0xD1 can occur many times. Only the first is
  // changed, but seen counts them all. Image data cannot match by chance, since a 0xFF there is
  // followed by a stuffed 0x00.
  int seen = 0;
  for (std::size_t i = 0; i + 1 < swapped.size(); ++i)
    if (swapped[i] == 0xFF && swapped[i + 1] == 0xD1 && ++seen == 1) swapped[i + 1] = 0xD0;
  // A PNG with one byte of its image data changed (its CRC no longer fits).
  testkit::Bytes badCrc = png;
  // The file ends with the 12 bytes of IEND, preceded by the 4-byte CRC of the last IDAT. 40 bytes
  // from the end is thus 24 bytes before that CRC, inside the data as long as the last IDAT holds
  // that many.
  badCrc[badCrc.size() - 40] ^= 0x55;
  // Bytes after the first segment (the JFIF header) that belong to none.
  const std::size_t firstEnd = 4 + ((std::size_t{jpeg[4]} << 8) | jpeg[5]);
  // The segment length counts its own two bytes but not the start marker and segment marker before
  // it: a length of 16 ends the segment at 4 + 16 = 20. The three bytes go in there, just before
  // the quantisation table's marker 0xdb that the warning names. None of them is 0xFF, so none can
  // be taken for a marker.
  testkit::Bytes extraneous(jpeg.begin(), jpeg.begin() + firstEnd);
  extraneous.insert(extraneous.end(), {0x00, 0x11, 0x22});
  extraneous.insert(extraneous.end(), jpeg.begin() + firstEnd, jpeg.end());
  // The short cuts remove exactly the closing piece: 2 bytes are the JPEG end marker, 12 the whole
  // IEND chunk. All the image data is still there, yet the file must count as incomplete.
  struct Case {
    const char* name;
    testkit::Bytes bytes;
    bool complete;
    const char* warning;
  } cases[] = {
      {"whole.jpg", jpeg, true, ""},
      {"restarts.jpg", restarts, true, ""},
      {"whole.png", png, true, ""},
      {"fifth.jpg", testkit::Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 5), false, "Premature end of JPEG file"},
      {"noend.jpg", testkit::Bytes(jpeg.begin(), jpeg.end() - 2), false, "Premature end of JPEG file"},
      {"swapped.jpg", swapped, false, "Corrupt JPEG data: found marker 0xd0 instead of RST1"},
      {"extraneous.jpg", extraneous, false, "Corrupt JPEG data: 3 extraneous bytes before marker 0xdb"},
      {"half.png", testkit::Bytes(png.begin(), png.begin() + png.size() / 2), false, "Premature end of PNG file (in IDAT)"},
      {"noend.png", testkit::Bytes(png.begin(), png.end() - 12), false, "Premature end of PNG file (no IEND chunk)"},
      {"crc.png", badCrc, false, "IDAT: CRC error"},
  };
  // Without restart markers swapped would equal restarts, and its case would fail for a misleading
  // reason.
  ASSERT_GT(seen, 0) << "the encoder wrote no restart markers";
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    ASSERT_TRUE(testkit::writeBytes(path, c.bytes));
    ListingInput input;
    input.path = path;
    const DecodeFacts facts = measureDecode(input);
    // A damaged file is still measured; the damage shows in complete and in the warning, whose
    // text must match exactly.
    EXPECT_TRUE(facts.measured) << c.name;
    EXPECT_EQ(facts.complete, c.complete) << c.name;
    EXPECT_EQ(facts.warning, c.warning) << c.name;
  }
  // Files that are neither JPEG nor PNG, and no path, are not walked.
  const std::string bmp = dir.file("photo.bmp");
  ASSERT_TRUE(testkit::writeBytes(bmp, testkit::encode(".bmp", photo)));
  ListingInput input;
  input.path = bmp;
  EXPECT_FALSE(measureDecode(input).measured);
  EXPECT_FALSE(measureDecode(ListingInput{}).measured);
}

TEST(FileLayout, TheEmbeddedProfileIsFoundInJpegAndPng) {
  const testkit::ScratchDir dir;
  cv::Mat photo(64, 64, CV_8UC3, cv::Scalar(10, 200, 30));
  // A name without "sRGB" in it, so the srgb check below must rest on the profile's content.
  const testkit::Bytes icc = testkit::iccProfile(L"Camera RGB");
  const testkit::Bytes jpeg = testkit::encode(".jpg", photo);
  const std::size_t half = icc.size() / 2;
  const std::string tagged = dir.file("tagged.jpg");
  // The profile is split over two APP2 segments numbered 1 and 2 of 2; an odd byte goes to the
  // second. Reading it back must join them into the same bytes.
  ASSERT_TRUE(testkit::writeBytes(tagged, testkit::withApp2(jpeg, {testkit::iccChunk(icc, 0, half, 1, 2),
                                                                   testkit::iccChunk(icc, half, icc.size(), 2, 2)})));
  EXPECT_EQ(readFileLayout(tagged, true).icc, icc);
  ListingInput input;
  input.path = tagged;
  const ColourFacts facts = measureColour(input);
  EXPECT_TRUE(facts.embedded);
  EXPECT_TRUE(facts.srgb);
  EXPECT_EQ(facts.description, "Camera RGB");

  // PNG: the profile compressed in an iCCP chunk.
  uLongf packedSize = compressBound(icc.size());
  testkit::Bytes packed(packedSize);
  // compressBound gives only an upper limit. compress puts the real length into packedSize, and
  // the buffer is cut to it so that no spare bytes end up in the chunk.
  ASSERT_EQ(compress(packed.data(), &packedSize, icc.data(), icc.size()), Z_OK);
  packed.resize(packedSize);
  // An iCCP chunk starts with the profile's name, a zero that ends it and the compression method,
  // 0 for deflate; the packed profile follows.
  testkit::Bytes chunk = {'c', 'a', 'm', 0, 0};
  chunk.insert(chunk.end(), packed.begin(), packed.end());
  const std::string png = dir.file("tagged.png");
  ASSERT_TRUE(testkit::writeBytes(png, testkit::withPngChunk(testkit::encode(".png", photo), "iCCP", chunk)));
  EXPECT_EQ(readFileLayout(png, false).icc, icc);
  // The added chunk must not make the file look damaged.
  EXPECT_TRUE(readFileLayout(png, false).complete);
}
