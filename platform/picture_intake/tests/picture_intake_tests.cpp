/*
 * Checks picture reading, shrinking and segmentation through the exported functions, which hand
 * results back as ImageData records. The reading tests write files into a scratch folder, by
 * OpenCV or from crafted bytes, read them back and compare size, layout and pixels with what was
 * put in. The shrinking and segmentation tests skip the files and build their input records
 * straight from OpenCV pictures. Failure is expected as a record of height 0, not as a null
 * pointer, so the tests check the height before they touch pixels.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/paths.h"
#include "crafted_files.h"
#include "format_writers.h"
#include "picture_intake.h"
#include "PictureIntake/PictureIntake.h"
#include "test_support.h"

using photoline::testkit::ScopedEnv;
using photoline::testkit::ScratchDir;
using photoline::testkit::writeBytes;

namespace {

// Gives every record back through the library's own release function, including those recordOf
// builds and failed reads whose pixels are null.
struct Release {
  void operator()(ImageData* image) const { ReleaseImageData(image); }
};
using Record = std::unique_ptr<ImageData, Release>;

// The widened path is a temporary that lives until the end of the return statement, so the pointer
// passed to the reader is valid only during the call.
Record readFile(const std::string& path) {
  return Record(FreeImage_ReadImage(photoline::widenPath(path).data(), 0));
}

// Rows are packed without padding. In a 40 x 30 picture of three channels, (39, 29) lies at (29 *
// 40 + 39) * 3 = 3597, the last pixel of 3600 bytes. The cast makes the product size_t, so a large
// picture does not overflow int.
const unsigned char* pixelAt(const ImageData& image, int x, int y) {
  return image.pixels + (static_cast<std::size_t>(y) * image.width + x) * image.channels;
}

// A record drawn from an OpenCV picture (B, G, R[, A] turned into R, G, B[, A]).
Record recordOf(const cv::Mat& bgr) {
  // The picture must hold 8-bit samples in three or four channels. The record owns its own copy of
  // the pixels, so the cv::Mat may go away first.
  Record r(new ImageData());
  r->width = bgr.cols;
  r->height = bgr.rows;
  r->channels = bgr.channels();
  r->pixels = new unsigned char[bgr.total() * bgr.channels()];
  cv::Mat rgb;
  // The conversion allocates a fresh, continuous picture, which is why one memcpy of the whole
  // block is enough.
  cv::cvtColor(bgr, rgb, bgr.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB);
  std::memcpy(r->pixels, rgb.data, rgb.total() * rgb.elemSize());
  return r;
}

// The colours the format round trip keeps exactly: red top left, blue bottom right.
cv::Mat markedPicture() {
  // cv::Mat takes rows first: 30 high, 40 wide. The fill is blue 200, green 150, red 100, so a
  // correct read gives 100, 150, 200.
  cv::Mat img(30, 40, CV_8UC3, cv::Scalar(200, 150, 100));
  img.at<cv::Vec3b>(0, 0) = {0, 0, 255};
  img.at<cv::Vec3b>(29, 39) = {255, 0, 0};
  return img;
}

}  // namespace

TEST(ReadImage, LosslessFormatsComeBackTopDownInRedGreenBlueOrder) {
  ScratchDir dir;
  for (const char* ext : {".png", ".bmp", ".tif", ".ppm"}) {
    SCOPED_TRACE(ext);
    const std::string path = dir.file(std::string("marked") + ext);
    ASSERT_TRUE(cv::imwrite(path, markedPicture()));
    Record r = readFile(path);
    ASSERT_EQ(r->height, 30);
    EXPECT_EQ(r->width, 40);
    EXPECT_EQ(r->channels, 3);
    EXPECT_EQ(r->transparency, 0);
    const unsigned char* tl = pixelAt(*r, 0, 0);
    EXPECT_EQ((std::vector<int>{tl[0], tl[1], tl[2]}), (std::vector<int>{255, 0, 0}));
    const unsigned char* br = pixelAt(*r, 39, 29);
    EXPECT_EQ((std::vector<int>{br[0], br[1], br[2]}), (std::vector<int>{0, 0, 255}));
    // The corners alone would also pass if the picture were turned by 180 degrees and had red and
    // blue swapped at once. The plain middle settles the channel order by itself.
    const unsigned char* mid = pixelAt(*r, 20, 15);
    EXPECT_EQ((std::vector<int>{mid[0], mid[1], mid[2]}), (std::vector<int>{100, 150, 200}));
  }
}

TEST(ReadImage, AlphaGreyAndDeepSamples) {
  ScratchDir dir;
  // Alpha channel with one see-through pixel: four channels, marked transparent.
  cv::Mat rgba(20, 20, CV_8UC4, cv::Scalar(10, 20, 30, 255));
  // OpenCV addresses by row and column, so this is the pixel at x = 7, y = 5 in the record.
  rgba.at<cv::Vec4b>(5, 7) = {10, 20, 30, 0};
  ASSERT_TRUE(cv::imwrite(dir.file("alpha.png"), rgba));
  Record a = readFile(dir.file("alpha.png"));
  ASSERT_EQ(a->height, 20);
  EXPECT_EQ(a->channels, 4);
  EXPECT_EQ(a->transparency, 1);
  EXPECT_EQ(pixelAt(*a, 7, 5)[3], 0);
  EXPECT_EQ(pixelAt(*a, 0, 0)[0], 30);
  EXPECT_EQ(pixelAt(*a, 0, 0)[3], 255);

  // An alpha channel that is opaque everywhere: four channels, not transparent.
  ASSERT_TRUE(cv::imwrite(dir.file("opaque.png"), cv::Mat(20, 20, CV_8UC4, cv::Scalar(1, 2, 3, 255))));
  Record o = readFile(dir.file("opaque.png"));
  EXPECT_EQ(o->channels, 4);
  EXPECT_EQ(o->transparency, 0);

  // Grey and 16-bit pictures become three 8-bit channels.
  ASSERT_TRUE(cv::imwrite(dir.file("grey.png"), cv::Mat(10, 12, CV_8UC1, cv::Scalar(77))));
  Record g = readFile(dir.file("grey.png"));
  ASSERT_EQ(g->height, 10);
  EXPECT_EQ(g->channels, 3);
  EXPECT_EQ(pixelAt(*g, 3, 3)[1], 77);
  // The expected value is the high byte: 0xC812 is 51218, and 51218 / 256 gives 200 (0xC8).
  // Scaling by 255 / 65535 would give 199 instead.
  ASSERT_TRUE(cv::imwrite(dir.file("deep.png"), cv::Mat(10, 12, CV_16UC3, cv::Scalar(0, 0, 0xC812))));
  Record d = readFile(dir.file("deep.png"));
  ASSERT_EQ(d->height, 10);
  EXPECT_EQ(d->channels, 3);
  EXPECT_EQ(pixelAt(*d, 3, 3)[0], 0xC8);
}

TEST(ReadImage, WhatCannotBeDecodedHasHeightZero) {
  ScratchDir dir;
  cv::Mat photo(300, 400, CV_8UC3);
  cv::randu(photo, 0, 256);  // incompressible, so the files are long enough to cut
  // The scratch folder's own path is in the list too: a path that exists but is no file must fail
  // in the same way.
  std::vector<std::string> paths{dir.file("missing.png"), dir.path()};
  std::ofstream(dir.file("empty.jpg")).flush();
  paths.push_back(dir.file("empty.jpg"));
  std::ofstream(dir.file("text.png")) << "not an image at all";
  paths.push_back(dir.file("text.png"));
  for (const char* ext : {".jpg", ".png", ".bmp", ".tif"}) {
    const std::string whole = dir.file(std::string("whole") + ext);
    ASSERT_TRUE(cv::imwrite(whole, photo));
    // The whole file has to decode first, otherwise the failure of its cut copy would prove
    // nothing about the cut.
    ASSERT_GT(readFile(whole)->height, 0) << ext;
    // The qualified name matters: this readFile returns the raw bytes of the file, the local one a
    // decoded record.
    const std::string bytes = photoline::testkit::readFile(whole);
    const std::string cut = dir.file(std::string("cut") + ext);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    paths.push_back(cut);
  }
  for (const auto& path : paths) {
    Record r = readFile(path);
    ASSERT_NE(r, nullptr) << path;
    EXPECT_EQ(r->height, 0) << path;
    EXPECT_EQ(r->pixels, nullptr) << path;
  }
  // A null path still yields a record, which the next line dereferences.
  Record none(FreeImage_ReadImage(nullptr, 0));
  EXPECT_EQ(none->height, 0);
}

TEST(ReadImage, FilesThatCrashOrFloodTheDecoderHaveHeightZero) {
  ScratchDir dir;
  // A negative height crashes the decoder's PSD loader.
  writeBytes(dir.file("tall.psd"), photoline::testkit::psdHeader(64, -100));
  // An 80 x 60 GIF whose frame claims 20540 x 16392 pixels: its decoded and
  // converted copies need more than the helper's 2 GB.
  writeBytes(dir.file("claims.gif"), photoline::testkit::gifClaiming(20540, 16392, true));
  // The largest size a GIF's 16-bit fields can claim, about 4.29 billion pixels, which is more
  // than a signed 32-bit count can hold.
  writeBytes(dir.file("claims-most.gif"), photoline::testkit::gifClaiming(65535, 65535, false));
  for (const char* name : {"tall.psd", "claims.gif", "claims-most.gif"}) {
    Record r = readFile(dir.file(name));
    ASSERT_NE(r, nullptr) << name;
    EXPECT_EQ(r->height, 0) << name;
    EXPECT_EQ(r->pixels, nullptr) << name;
  }
  // A decoder that never returns (here: waiting on a pipe nobody writes) is
  // ended at the time limit.
  ASSERT_EQ(mkfifo(dir.file("waits.png").c_str(), 0600), 0);
  // Set only after the files above have been read, so the one-second limit applies to the pipe
  // alone.
  ScopedEnv seconds("PHOTOLINE_DECODE_SECONDS", "1");
  EXPECT_EQ(readFile(dir.file("waits.png"))->height, 0);
}

TEST(ReadImage, TheHelperDecodesWhatTheDecoderDecodesInProcess) {
  // The record through the helper against the decoder run in this process,
  // the way pictures were always decoded: byte for byte on the samples and
  // on random pictures of every layout.
  ScratchDir dir;
  std::vector<std::string> paths;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(photoline::testkit::samplePath("rocket.jpg")).parent_path()))
    if (entry.path().extension() != ".md") paths.push_back(entry.path().string());
  // A fixed seed gives the same sizes and contents on every run, so a failure can be repeated.
  cv::RNG rng(1221);
  const int types[] = {CV_8UC1, CV_8UC3, CV_8UC4, CV_16UC1, CV_16UC3, CV_16UC4};
  for (int i = 0; i < 18; ++i) {
    cv::Mat picture(rng.uniform(1, 120), rng.uniform(1, 160), types[i % 6]);
    // The upper bound is exclusive, so 65536 and 256 cover the full sample range.
    rng.fill(picture, cv::RNG::UNIFORM, 0, picture.depth() == CV_16U ? 65536 : 256);
    const char* exts[] = {".png", ".tif", ".bmp", ".jpg", ".webp", ".ppm"};
    // Adding i / 6 shifts the pairing on each round of six, so a layout meets three different
    // formats. CV_8UC1 comes up at i = 0, 6 and 12 and gets .png, .tif and .bmp.
    const std::string ext = exts[(i / 6 + i) % 6];
    const std::string path = dir.file("random" + std::to_string(i) + ext);
    // A picture that imwrite reports as not written is left out of the comparison.
    if (cv::imwrite(path, picture)) paths.push_back(path);
  }
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    Record helper = readFile(path);
    const photoline::picture_intake::RecordPtr here = photoline::picture_intake::decodePicture(path.c_str(), 0);
    ASSERT_NE(helper, nullptr);
    // Without this, a picture that both sides fail to decode would count as agreement.
    ASSERT_GT(here->height, 0);
    EXPECT_EQ(helper->width, here->width);
    EXPECT_EQ(helper->height, here->height);
    EXPECT_EQ(helper->channels, here->channels);
    EXPECT_EQ(helper->transparency, here->transparency);
    // Checked again as an assertion because a failed helper record has no pixels for memcmp to
    // read.
    ASSERT_EQ(helper->height, here->height);
    EXPECT_EQ(std::memcmp(helper->pixels, here->pixels, photoline::picture_intake::pixelBytes(*here)), 0);
  }
}

TEST(ReadImage, MalformedRepliesAreRefused) {
  // A plain local, not a Record: its pixels are an array on the stack, which the deleter must not
  // release. The size expected below is 2 * 3 * 4 = 24 bytes.
  ImageData shape;
  shape.width = 2;
  shape.height = 3;
  shape.channels = 4;
  shape.transparency = 1;
  unsigned char pixels[24] = {};
  shape.pixels = pixels;
  const std::string head = photoline::picture_intake::replyHead(shape);
  ASSERT_EQ(head.size(), photoline::picture_intake::kReplyHeadBytes);
  unsigned char bytes[photoline::picture_intake::kReplyHeadBytes];
  std::memcpy(bytes, head.data(), sizeof bytes);
  const auto layout = photoline::picture_intake::parseReplyHead(bytes);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->pixelBytes, 24u);
  EXPECT_EQ(layout->shape.channels, 4);
  for (const std::size_t at : {std::size_t{0}, std::size_t{12}, std::size_t{16}}) {
    unsigned char bad[photoline::picture_intake::kReplyHeadBytes];
    // Each round starts from the valid head, so the refusal comes from the one byte changed.
    std::memcpy(bad, bytes, sizeof bad);
    bad[at] = 7;  // another tag, 7 channels, transparency 7
    EXPECT_FALSE(photoline::picture_intake::parseReplyHead(bad).has_value()) << at;
  }
}

TEST(ResizeImage, AveragesCellsFlattensAlphaAndLeavesTheInput) {
  // 4 x 2 in two 2 x 2 cells: the left cell averages to (25, 35, 45) rounded.
  cv::Mat img(2, 4, CV_8UC3);
  img.at<cv::Vec3b>(0, 0) = {40, 30, 20};
  img.at<cv::Vec3b>(0, 1) = {40, 30, 20};
  img.at<cv::Vec3b>(1, 0) = {50, 40, 30};
  // The odd values make the means fractional: red is (20 + 20 + 30 + 31) / 4 = 25.25, and green
  // and blue come to 35.25 and 45.25.
  img.at<cv::Vec3b>(1, 1) = {51, 41, 31};
  img.at<cv::Vec3b>(0, 2) = img.at<cv::Vec3b>(0, 3) = img.at<cv::Vec3b>(1, 2) = img.at<cv::Vec3b>(1, 3) = {9, 9, 9};
  Record in = recordOf(img);
  Record half(ResizeImage(in.get(), 2.0f));
  ASSERT_EQ(half->width, 2);
  ASSERT_EQ(half->height, 1);
  EXPECT_EQ(half->channels, 3);
  EXPECT_EQ((std::vector<int>{half->pixels[0], half->pixels[1], half->pixels[2]}), (std::vector<int>{25, 35, 45}));
  // Byte 3 is the first channel of the second output pixel, so this checks the right cell.
  EXPECT_EQ(half->pixels[3], 9);
  EXPECT_EQ(in->width, 4);
  EXPECT_EQ(in->height, 2);

  // Factor 1 (and anything not above 1) copies; alpha 0 becomes white, other
  // alpha scales the colour.
  cv::Mat rgba(1, 2, CV_8UC4);
  rgba.at<cv::Vec4b>(0, 0) = {100, 100, 100, 0};
  // Scaling by 128 / 255 turns 200, 100, 50 into 100, 50, 25, stored red first as 25, 50, 100. The
  // colour is not blended with white, which would give much lighter values.
  rgba.at<cv::Vec4b>(0, 1) = {200, 100, 50, 128};
  Record a = recordOf(rgba);
  for (float factor : {1.0f, 0.5f, -3.0f}) {
    Record same(ResizeImage(a.get(), factor));
    ASSERT_EQ(same->width, 2);
    ASSERT_EQ(same->channels, 3);
    EXPECT_EQ((std::vector<int>(same->pixels, same->pixels + 6)), (std::vector<int>{255, 255, 255, 25, 50, 100}));
  }

  // The reduced size is rounded: 1200 x 800 by 2.4 is 500 x 333.
  Record big = recordOf(cv::Mat(800, 1200, CV_8UC3, cv::Scalar::all(7)));
  Record small(ResizeImage(big.get(), 1200.0f / 500.0f));
  EXPECT_EQ(small->width, 500);
  EXPECT_EQ(small->height, 333);
  EXPECT_EQ(small->pixels[0], 7);

  Record empty(new ImageData());
  EXPECT_EQ(Record(ResizeImage(empty.get(), 2.0f))->height, 0);
  EXPECT_EQ(Record(ResizeImage(nullptr, 2.0f))->height, 0);
}

TEST(WatershedSegment, ObjectValueFollowsTheBackgroundsLightness) {
  struct Case {
    const char* name;
    cv::Scalar background, product;
    unsigned char object;
  };
  // In the last case the product is lighter than its background and still gets 255, so the value
  // depends on the background's own lightness and not on which of the two is brighter.
  for (const Case& c : {Case{"white", cv::Scalar::all(250), cv::Scalar(40, 90, 200), 255},
                        Case{"black", cv::Scalar::all(8), cv::Scalar(200, 220, 230), 0},
                        Case{"pale on light", cv::Scalar::all(160), cv::Scalar::all(240), 255}}) {
    SCOPED_TRACE(c.name);
    // A soft-edged, noisy product touching the bottom edge.
    cv::Mat img(200, 260, CV_8UC3, c.background);
    // The ellipse spans rows 80 to 220 and the picture ends at row 199, so the bottom edge cuts
    // it.
    cv::ellipse(img, {130, 150}, {60, 70}, 0, 0, 360, c.product, cv::FILLED);
    cv::GaussianBlur(img, img, {7, 7}, 2);
    cv::Mat noise(img.size(), CV_8UC3);
    // The noise picture is unsigned, so negative samples are stored as 0 and the noise can only
    // brighten.
    cv::randn(noise, 0, 2);
    img += noise;
    cv::Mat truth(img.size(), CV_8UC1, cv::Scalar(0));
    cv::ellipse(truth, {130, 150}, {60, 70}, 0, 0, 360, cv::Scalar(255), cv::FILLED);

    Record in = recordOf(img);
    Record seg(watershedSegment(in.get()));
    ASSERT_EQ(seg->width, 260);
    ASSERT_EQ(seg->height, 200);
    ASSERT_EQ(seg->channels, 1);
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 260; ++x) {
        const unsigned char v = seg->pixels[y * 260 + x];
        ASSERT_TRUE(v == 0 || v == 255);
        // Counts errors both ways, product missed and background taken. The limit of 400 is under
        // 0.8 percent of the 52000 pixels.
        if ((v == c.object) != (truth.at<unsigned char>(y, x) == 255)) ++wrong;
      }
    // Only the blurred rim may go either way.
    EXPECT_LT(wrong, 400);
    // On the bottom row, x = 130 is product and x = 10 is background: touching the edge must not
    // turn the product into background.
    EXPECT_EQ(seg->pixels[199 * 260 + 130], c.object);
    EXPECT_EQ(seg->pixels[199 * 260 + 10], 255 - c.object);
  }
}

TEST(WatershedSegment, PlainPictureIsAllBackgroundAndEmptyInputIsEmpty) {
  Record plain = recordOf(cv::Mat(50, 60, CV_8UC3, cv::Scalar::all(255)));
  Record seg(watershedSegment(plain.get()));
  ASSERT_EQ(seg->height, 50);
  // One channel gives one byte a pixel, 3000 in all. On white the object value would be 255, so 0
  // everywhere means no object was found.
  for (int i = 0; i < 50 * 60; ++i) ASSERT_EQ(seg->pixels[i], 0);
  EXPECT_EQ(Record(watershedSegment(nullptr))->height, 0);
}
