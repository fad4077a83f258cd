// Both builds of the background rate run these tests; READYSCAN_MACOS_BUILD
// says which library this executable is linked with.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include <opencv2/core.hpp>

#if READYSCAN_MACOS_BUILD
#include "libReadyScan/libReadyScan.h"
#else
#include "ReadyScan/ReadyScan.h"
#endif

namespace {

constexpr bool kMacBuild = READYSCAN_MACOS_BUILD != 0;

struct Color {
  int r = 0, g = 0, b = 0;
  bool trans = false;
};

Color current() {
  Color c;
  getBackgroundColor(c.r, c.g, c.b, c.trans);
  return c;
}

// What the library holds before any test touches it (read while the test
// program starts, after the library has been loaded).
const Color kAtLoad = current();

float measure(const cv::Mat& image) {
  float rate = -1.0f;
#if READYSCAN_MACOS_BUILD
  char path[] = "ignored.png";
#else
  wchar_t path[] = L"ignored.png";
#endif
  EXPECT_EQ(detectBackgroundRate(image, path, rate), 0);
  return rate;
}

float rateOf(double part, double whole) { return static_cast<float>(part / whole); }

cv::Mat solid(int w, int h, cv::Scalar color) { return cv::Mat(h, w, CV_8UC3, color); }

void expectColor(int r, int g, int b) {
  const Color c = current();
  EXPECT_EQ(c.r, r);
  EXPECT_EQ(c.g, g);
  EXPECT_EQ(c.b, b);
}

class BackgroundRate : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(setParams(false, 0, 0, 0, 0)); }
};

TEST(BackgroundRateLoad, InitialStateOfEachBuild) {
  const int initial = kMacBuild ? 0 : 255;
  EXPECT_EQ(kAtLoad.r, initial);
  EXPECT_EQ(kAtLoad.g, initial);
  EXPECT_EQ(kAtLoad.b, initial);
  EXPECT_FALSE(kAtLoad.trans);
}

TEST_F(BackgroundRate, RefusedToleranceLeavesEveryParameterAsItWas) {
  // Frame: 60 % a far colour, 40 % one byte-step from the defined colour.
  cv::Mat image = solid(10, 10, {200, 200, 200});
  image.rowRange(0, 3).setTo(cv::Scalar(11, 21, 31));  // 30 of the 75 frame pixels
  ASSERT_TRUE(setParams(true, 10, 20, 30, 2));
  for (int tolerance : {6, -1, 100}) {
    EXPECT_FALSE(setParams(false, 255, 255, 255, tolerance));
    expectColor(10, 20, 30);
    // Still the defined colour with tolerance 2: found-colour mode would give
    // 0.6 and a tolerance of 0 would give 0.
    EXPECT_EQ(measure(image), rateOf(30, 75));
    expectColor(10, 20, 30);
  }
  EXPECT_TRUE(setParams(true, 1, 2, 3, 5));
  expectColor(1, 2, 3);
}

TEST_F(BackgroundRate, OutOfRangeColorIsKeptOrReset) {
  ASSERT_TRUE(setParams(false, 300, 0, 0, 2));
  if (kMacBuild)
    expectColor(0, 0, 0);
  else
    expectColor(300, 0, 0);
  ASSERT_TRUE(setParams(false, 10, 20, -1, 2));
  if (kMacBuild)
    expectColor(0, 0, 0);
  else
    expectColor(10, 20, -1);

  // Measured against 300 with tolerance 2 the first byte's range is [255, 255];
  // against the reset colour it is [0, 2].
  const cv::Mat image = solid(10, 10, {255, 1, 0});
  ASSERT_TRUE(setParams(true, 300, 0, 0, 2));
  EXPECT_EQ(measure(image), kMacBuild ? 0.0f : 1.0f);
  if (kMacBuild)
    expectColor(0, 0, 0);
  else
    expectColor(300, 0, 0);

  // Colours at the int limits clamp like 300 does, they do not wrap around:
  // INT_MAX with tolerance 5 is [255, 255], INT_MIN is [0, 0] (the macOS
  // build measures against its reset colour 0, 0, 0 instead).
  ASSERT_TRUE(setParams(true, INT_MAX, 1, INT_MIN, 5));
  EXPECT_EQ(measure(solid(10, 10, {255, 1, 0})), kMacBuild ? 0.0f : 1.0f);
  ASSERT_TRUE(setParams(true, INT_MIN, INT_MAX, 0, 5));
  EXPECT_EQ(measure(solid(10, 10, {0, 255, 0})), kMacBuild ? 0.0f : 1.0f);
}

TEST_F(BackgroundRate, PlainWhiteImage) {
  const cv::Mat white = solid(64, 48, {255, 255, 255});
  EXPECT_EQ(measure(white), 1.0f);
  expectColor(255, 255, 255);
  ASSERT_TRUE(setParams(true, 255, 255, 255, 0));
  EXPECT_EQ(measure(white), 1.0f);
  ASSERT_TRUE(setParams(true, 250, 255, 255, 4));
  EXPECT_EQ(measure(white), 0.0f);
  expectColor(250, 255, 255);  // a defined colour is never overwritten
}

TEST_F(BackgroundRate, TenByTenFrameHas75PixelsAndSkipsTheCentre) {
  // The centre block, rows and columns 3..7, is never read.
  cv::Mat image = solid(10, 10, {0, 0, 0});
  const cv::Vec3b mark(9, 8, 7);
  image(cv::Rect(3, 3, 5, 5)).setTo(cv::Scalar(9, 8, 7));
  ASSERT_TRUE(setParams(true, 9, 8, 7, 0));
  EXPECT_EQ(measure(image), 0.0f);
  // The innermost frame pixels of each band count.
  for (const cv::Point p : {cv::Point(2, 5), cv::Point(8, 5), cv::Point(5, 2), cv::Point(5, 8)})
    image.at<cv::Vec3b>(p) = mark;
  EXPECT_EQ(measure(image), rateOf(4, 75));
  // Found colour: black fills 71 of the 75 frame pixels.
  ASSERT_TRUE(setParams(false, 0, 0, 0, 0));
  EXPECT_EQ(measure(image), rateOf(71, 75));
  expectColor(0, 0, 0);
}

TEST_F(BackgroundRate, BytesAreComparedInMemoryOrder) {
  // Byte 0 is compared with R, whatever the file's channel order.
  const cv::Mat image = solid(20, 20, {10, 20, 30});
  EXPECT_EQ(measure(image), 1.0f);
  expectColor(10, 20, 30);
  ASSERT_TRUE(setParams(true, 30, 20, 10, 0));
  EXPECT_EQ(measure(image), 0.0f);
}

TEST_F(BackgroundRate, TransparencyFlagAboveOneTwentieth) {
  // 20 x 20: 400 pixels, so 21 transparent pixels set the flag and 20 do not.
  // The frame holds 279 pixels; transparent ones count as white.
  for (const int transparent : {20, 21}) {
    cv::Mat image(20, 20, CV_8UC4, cv::Scalar(40, 40, 40, 255));
    for (int i = 0; i < transparent; ++i) image.at<cv::Vec4b>(i / 20, i % 20) = cv::Vec4b(3, 4, 5, 0);
    ASSERT_TRUE(setParams(true, 255, 255, 255, 0));
    EXPECT_EQ(measure(image), rateOf(transparent, 279));
    EXPECT_EQ(current().trans, transparent == 21);
  }
  // Partly transparent pixels are scaled by their alpha: 100 * 128 / 255 -> 50.
  const cv::Mat half(20, 20, CV_8UC4, cv::Scalar(100, 200, 254, 128));
  ASSERT_TRUE(setParams(false, 0, 0, 0, 0));
  EXPECT_EQ(measure(half), 1.0f);
  expectColor(50, 100, 127);
  EXPECT_FALSE(current().trans);
  // The next measurement clears the flag.
  cv::Mat clear(20, 20, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  measure(clear);
  EXPECT_TRUE(current().trans);
  measure(solid(20, 20, {1, 2, 3}));
  EXPECT_FALSE(current().trans);
}

TEST_F(BackgroundRate, UnmeasuredImagesGiveZeroAndKeepTheColor) {
  ASSERT_TRUE(setParams(false, 0, 0, 0, 0));
  measure(solid(10, 10, {7, 8, 9}));
  cv::Mat clear(20, 20, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  measure(clear);  // sets the flag, which the next call clears
  const cv::Mat unsupported[] = {cv::Mat(10, 10, CV_8UC2, cv::Scalar(255, 255)), cv::Mat(),
                                 cv::Mat(10, 10, CV_16UC3, cv::Scalar(1, 1, 1))};
  for (const cv::Mat& image : unsupported) {
    EXPECT_EQ(measure(image), 0.0f);
    expectColor(255, 255, 255);
    EXPECT_FALSE(current().trans);
    measure(clear);
  }
}

TEST_F(BackgroundRate, GreyImagesAreMeasuredAsColor) {
  cv::Mat grey(10, 10, CV_8UC1, cv::Scalar(77));
  grey.row(0).setTo(cv::Scalar(5));
  EXPECT_EQ(measure(grey), rateOf(65, 75));
  expectColor(77, 77, 77);
}

TEST_F(BackgroundRate, ToleranceMergesNearColorsOfTheTopList) {
  // Frame of 75: 45 of (100, 50, 52), 30 of (100, 50, 50), 2 apart in byte 2.
  cv::Mat image = solid(10, 10, {100, 50, 52});
  image.rowRange(0, 3).setTo(cv::Scalar(100, 50, 50));
  EXPECT_EQ(measure(image), rateOf(45, 75));
  expectColor(100, 50, 52);
  ASSERT_TRUE(setParams(false, 0, 0, 0, 3));
  EXPECT_EQ(measure(image), 1.0f);
  expectColor(100, 50, 52);  // both sums are equal: the first place wins
  ASSERT_TRUE(setParams(false, 0, 0, 0, 1));
  EXPECT_EQ(measure(image), rateOf(45, 75));

  // Equal counts rank by the lower key; a far third colour is never merged,
  // and the centre (filled with it) is not read.
  cv::Mat tie = solid(10, 10, {30, 30, 30});
  tie.rowRange(0, 3).setTo(cv::Scalar(100, 50, 52));                // 30
  tie.rowRange(8, 10).setTo(cv::Scalar(100, 50, 50));               // 20
  tie(cv::Rect(8, 3, 2, 5)).setTo(cv::Scalar(100, 50, 50));         // + 10
  ASSERT_TRUE(setParams(false, 0, 0, 0, 0));                        // (30, 30, 30): 15
  EXPECT_EQ(measure(tie), rateOf(30, 75));
  expectColor(100, 50, 50);
  ASSERT_TRUE(setParams(false, 0, 0, 0, 5));
  EXPECT_EQ(measure(tie), rateOf(60, 75));
  expectColor(100, 50, 50);
}

// Reference measurement in found-colour mode, written from the rules directly.
struct Reference {
  float rate;
  int key;
};
Reference referenceFoundColor(const cv::Mat& bgr, int d) {
  const int w = bgr.cols, h = bgr.rows;
  std::map<int, int> histogram;
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (y <= h / 5 || y >= h - h / 5 || x <= w / 5 || x >= w - w / 5) {
        const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
        ++histogram[(p[0] << 16) | (p[1] << 8) | p[2]];
        ++n;
      }
  std::vector<std::pair<int, int>> ranked(histogram.begin(), histogram.end());  // key, count
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  ranked.resize(std::min<std::size_t>(ranked.size(), 10));
  if (d == 0) return {rateOf(ranked[0].second, n), ranked[0].first};
  int best = 0;
  long sumBest = 0;
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const int k = ranked[i].first;
    long sum = 0;
    for (const auto& [key, count] : histogram) {
      const int d0 = std::abs(((key >> 16) & 255) - ((k >> 16) & 255));
      const int d1 = std::abs(((key >> 8) & 255) - ((k >> 8) & 255));
      const int d2 = std::abs((key & 255) - (k & 255));
      if (d0 <= d && d1 <= d && d2 <= d) sum += count;
    }
    if (sum > sumBest) {
      sumBest = sum;
      best = static_cast<int>(i);
    }
  }
  return {rateOf(sumBest, n), ranked[best].first};
}

TEST_F(BackgroundRate, FoundColorMatchesAPlainHistogram) {
  // Many colours crowd a few keys' neighbourhoods (more than 256 share their
  // high bits, others fewer), the rest are spread over the whole key range.
  cv::RNG rng(12345);
  cv::Mat image(180, 240, CV_8UC3);
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) {
      cv::Vec3b& p = image.at<cv::Vec3b>(y, x);
      switch (rng.uniform(0, 4)) {
        case 0: p = cv::Vec3b(7, static_cast<uchar>(rng.uniform(0, 16)), static_cast<uchar>(rng.uniform(0, 256))); break;
        case 1: p = cv::Vec3b(200, static_cast<uchar>(rng.uniform(0, 4)), static_cast<uchar>(rng.uniform(0, 3))); break;
        case 2: p = cv::Vec3b(255, 255, static_cast<uchar>(rng.uniform(250, 256))); break;
        default: p = cv::Vec3b(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)); break;
      }
    }
  for (const int d : {0, 1, 2, 5}) {
    SCOPED_TRACE(d);
    const Reference expected = referenceFoundColor(image, d);
    ASSERT_TRUE(setParams(false, 0, 0, 0, d));
    EXPECT_EQ(measure(image), expected.rate);
    expectColor((expected.key >> 16) & 255, (expected.key >> 8) & 255, expected.key & 255);
  }
  // A view into a larger image is read through its own row steps.
  cv::Mat big(300, 400, CV_8UC3, cv::Scalar(1, 2, 3));
  image.copyTo(big(cv::Rect(50, 60, image.cols, image.rows)));
  ASSERT_TRUE(setParams(false, 0, 0, 0, 2));
  EXPECT_EQ(measure(big(cv::Rect(50, 60, image.cols, image.rows))), referenceFoundColor(image, 2).rate);
}

TEST_F(BackgroundRate, TinyImages) {
  EXPECT_EQ(measure(solid(1, 1, {4, 5, 6})), 1.0f);
  expectColor(4, 5, 6);
  cv::Mat strip = solid(3, 1, {4, 5, 6});
  strip.at<cv::Vec3b>(0, 2) = cv::Vec3b(1, 1, 1);
  EXPECT_EQ(measure(strip), rateOf(2, 3));
}

#if READYSCAN_MACOS_BUILD
TEST(LibReadyScanExports, ModuleValuesAreTheState) {
  ASSERT_TRUE(setParams(true, 1, 2, 3, 4));
  EXPECT_EQ(R, 1);
  EXPECT_EQ(G, 2);
  EXPECT_EQ(B, 3);
  EXPECT_EQ(colorDiff, 4);
  EXPECT_TRUE(definedBkg);
  isTrans = true;
  R = 9;
  EXPECT_TRUE(current().trans);
  EXPECT_EQ(current().r, 9);
}

TEST(LibReadyScanExports, UniqueColorRateTakesItsOwnParameters) {
  ASSERT_TRUE(setParams(true, 0, 0, 0, 0));
  cv::Mat image = solid(10, 10, {100, 50, 52});
  image.rowRange(0, 3).setTo(cv::Scalar(100, 50, 50));
  EXPECT_EQ(unique_color_rate(image, nullptr, false, 2), 1.0f);
  EXPECT_EQ(R, 100);
  EXPECT_EQ(B, 52);
  EXPECT_TRUE(definedBkg);  // the stored parameters are not touched
  EXPECT_EQ(colorDiff, 0);
  R = 100, G = 50, B = 50;
  EXPECT_EQ(unique_color_rate(image, nullptr, true, 1), rateOf(30, 75));
}

TEST(ComputeColorRange, MissingInputReturnsZeroAndLeavesBest) {
  int topCounts[10] = {5}, topColors[10] = {0x010203};
  int counts[] = {5}, colors[] = {0x010203};
  int best = 7;
  EXPECT_EQ(computeColorRange(nullptr, topColors, counts, colors, 1, 2, best), 0);
  EXPECT_EQ(computeColorRange(topCounts, nullptr, counts, colors, 1, 2, best), 0);
  EXPECT_EQ(computeColorRange(topCounts, topColors, nullptr, colors, 1, 2, best), 0);
  EXPECT_EQ(computeColorRange(topCounts, topColors, counts, nullptr, 1, 2, best), 0);
  EXPECT_EQ(computeColorRange(topCounts, topColors, counts, colors, 0, 2, best), 0);
  EXPECT_EQ(best, 7);
  // Top colours that are not among the distinct colours: every sum is 0.
  int otherColors[] = {0x404040};
  EXPECT_EQ(computeColorRange(topCounts, topColors, counts, otherColors, 1, 2, best), 0);
  EXPECT_EQ(best, 7);
}

TEST(ComputeColorRange, SumsPerPlaceAndPicksTheFirstLargest) {
  // Place 1 gathers more than place 0; place 2 ties with place 1.
  int topCounts[10] = {10, 8, 8, 0};
  int topColors[10] = {0x000000, 0x101010, 0x101012};
  int colors[] = {0x000000, 0x000101, 0x0000FF, 0x101010, 0x101011, 0x101012, 0x111111};
  int counts[] = {10, 1, 100, 8, 3, 8, 2};
  int best = 0;
  // d = 1: place 0 sums 10 + 1 (0x0000FF is 255 away in byte 2: its key
  // lying next to 0x000100 must not matter); places 1 and 2 both 8 + 3 + 2.
  EXPECT_EQ(computeColorRange(topCounts, topColors, counts, colors, 7, 1, best), 13);
  EXPECT_EQ(best, 1);
  // d = 2: place 1 and 2 both sum 8 + 3 + 8 + 2 = 21: the first one wins.
  best = 0;
  EXPECT_EQ(computeColorRange(topCounts, topColors, counts, colors, 7, 2, best), 21);
  EXPECT_EQ(best, 1);
  // d = 0: the counts themselves; empty places are skipped.
  best = 5;
  EXPECT_EQ(computeColorRange(topCounts, topColors, counts, colors, 7, 0, best), 10);
  EXPECT_EQ(best, 0);
  // The same list in another order gives the same sums.
  int shuffledColors[] = {0x111111, 0x101012, 0x000000, 0x0000FF, 0x101011, 0x000101, 0x101010};
  int shuffledCounts[] = {2, 8, 10, 100, 3, 1, 8};
  best = 0;
  EXPECT_EQ(computeColorRange(topCounts, topColors, shuffledCounts, shuffledColors, 7, 2, best), 21);
  EXPECT_EQ(best, 1);
}
#endif

}  // namespace
