// Difference picture: thresholds, sizes that differ, alpha and channel counts.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "libPairCompare/libPairCompare.h"

namespace {

// Checks the four exports on small images whose expected pixels are known. The tint is recomputed
// by tinted without the library's lookup table, so the two calculations check each other. Refusals
// are checked by handing in an output that already holds something, or is empty, and verifying
// that it was not replaced.
const cv::Vec3b kMagenta(255, 0, 255);

// The tinted average of two pixels, written out by hand.
cv::Vec3b tinted(cv::Vec3b a, cv::Vec3b s) {
  // The mean is cut to an integer before the tint, and that order matters: 100 and 101 give 100,
  // then 100 x 0.75 + 63.75 = 138.75, so 138. Keeping 100.5 would give 139.
  auto m = [&](int c) { return static_cast<int>(a[c] * 0.5 + s[c] * 0.5); };
  return cv::Vec3b(static_cast<uchar>(m(0) * 0.75 + 63.75), static_cast<uchar>(m(1) * 0.5),
                   static_cast<uchar>(m(2) * 0.75 + 63.75));
}

// Size and type come first because cv::norm raises an error when they differ. A largest difference
// of 0 means that every sample is equal.
bool same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// A fixed seed gives the same picture on each run; the upper bound is exclusive, so samples run
// from 0 to 255.
cv::Mat noise(int rows, int cols, int seed) {
  cv::Mat m(rows, cols, CV_8UC3);
  cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

TEST(FindDifferences, IdenticalImagesGiveTheSecondImage) {
  const cv::Mat a = noise(40, 60, 1);
  cv::Mat result;
  // Even at threshold 0 a difference of 0 is not greater, so the second image shows. The clone has
  // pixels of its own, so equality is found by value.
  EXPECT_EQ(findDifferences(a, a.clone(), result, 0), 0);
  EXPECT_TRUE(same(result, a));
}

TEST(DiffImages, TintsOnlyPixelsWhoseSumExceedsTheThreshold) {
  const cv::Vec3b base(100, 150, 200);
  struct Case {
    cv::Vec3b changed;
    int threshold;
    bool differs;
  };
  // The last two rows change blue by -10 and green by +10: absolute differences add up to 20,
  // whereas signed ones would cancel to 0. The comparison is strict, so 19 tints and 20 does not.
  const Case cases[] = {
      {{101, 150, 200}, 0, true},   // one grey level in one channel
      {{101, 151, 201}, 3, false},  // sum equal to the threshold: not a difference
      {{101, 151, 201}, 2, true},
      {{90, 160, 200}, 19, true},   // both directions count
      {{90, 160, 200}, 20, false},
  };
  for (const Case& c : cases) {
    const cv::Mat first(20, 30, CV_8UC3, cv::Scalar(base[0], base[1], base[2]));
    cv::Mat second = first.clone();
    second.at<cv::Vec3b>(7, 11) = c.changed;
    cv::Mat result;
    ASSERT_TRUE(diffImages(first, second, result, c.threshold));
    EXPECT_EQ(result.at<cv::Vec3b>(7, 11), c.differs ? tinted(base, c.changed) : c.changed) << c.threshold;
    // With the one changed pixel put back, the whole picture must equal the first image, which
    // exposes a stray change anywhere else.
    result.at<cv::Vec3b>(7, 11) = base;
    EXPECT_TRUE(same(result, first)) << "only the changed pixel may differ";
  }
}

TEST(DiffImages, ComparesTheUncoveredAreaWithMagenta) {
  const cv::Vec3b grey(50, 50, 50);
  cv::Mat first(100, 100, CV_8UC3, cv::Scalar(50, 50, 50));    // 100 x 100
  first.at<cv::Vec3b>(90, 10) = kMagenta;                       // looks like the padding
  const cv::Mat second(80, 120, CV_8UC3, cv::Scalar(50, 50, 50));  // 120 wide, 80 high
  cv::Mat result;
  ASSERT_TRUE(diffImages(first, second, result, 10));
  // The canvas takes the larger of each dimension: 120 columns from the second image, 100 rows
  // from the first.
  ASSERT_EQ(result.size(), cv::Size(120, 100));
  EXPECT_EQ(result.type(), CV_8UC3);
  EXPECT_EQ(result.at<cv::Vec3b>(0, 0), grey);                       // both grey
  // The differences are 205 + 50 + 205 = 460, well above 10. Blue and red have the mean 152 and
  // become 177; green has the mean 25 and becomes 12.
  EXPECT_EQ(result.at<cv::Vec3b>(40, 110), tinted(kMagenta, grey));  // second against magenta
  EXPECT_EQ(result.at<cv::Vec3b>(85, 50), tinted(grey, kMagenta));   // first against magenta
  EXPECT_EQ(result.at<cv::Vec3b>(90, 10), kMagenta);                 // no difference: magenta shows
  EXPECT_EQ(result.at<cv::Vec3b>(99, 119), kMagenta);                // in neither image
  EXPECT_EQ(result.at<cv::Vec3b>(80, 100), kMagenta);
}

TEST(DiffImages, RefusesEmptyAndWrongImagesLeavingTheResult) {
  const cv::Mat good = noise(10, 10, 2);
  const cv::Mat sentinel(1, 1, CV_8UC1, cv::Scalar(7));
  // The first two have no pixels; the others have the wrong channel count or depth.
  const cv::Mat bad[] = {cv::Mat(), cv::Mat(0, 5, CV_8UC3), cv::Mat(10, 10, CV_8UC1, cv::Scalar(1)),
                         cv::Mat(10, 10, CV_16UC3, cv::Scalar::all(1)), cv::Mat(10, 10, CV_8UC4, cv::Scalar::all(1))};
  for (const cv::Mat& b : bad) {
    // The copy shares the sentinel's pixels, so an equal data pointer afterwards proves that
    // result was not reassigned.
    cv::Mat result = sentinel;
    EXPECT_FALSE(diffImages(good, b, result, 0));
    // Each argument has its own check, so the bad image is tried on both sides.
    EXPECT_FALSE(diffImages(b, good, result, 0));
    EXPECT_EQ(result.data, sentinel.data);
  }
}

TEST(Convert4Channels, TransparentBecomesWhiteAndAlphaDarkens) {
  cv::Mat bgra(2, 3, CV_8UC4, cv::Scalar(255, 255, 255, 128));
  bgra.at<cv::Vec4b>(0, 0) = cv::Vec4b(10, 20, 30, 0);
  bgra.at<cv::Vec4b>(0, 1) = cv::Vec4b(200, 100, 1, 255);
  // 200 and 100 scale to 40 and 20, and 3 x 0.2 = 0.6 is cut to 0 rather than rounded to 1.
  bgra.at<cv::Vec4b>(0, 2) = cv::Vec4b(200, 100, 3, 51);  // a / 255 = 0.2
  cv::Mat flat;
  ASSERT_TRUE(convert4channels(bgra, flat));
  ASSERT_EQ(flat.type(), CV_8UC3);
  EXPECT_EQ(flat.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(flat.at<cv::Vec3b>(0, 1), cv::Vec3b(200, 100, 1));
  EXPECT_EQ(flat.at<cv::Vec3b>(0, 2), cv::Vec3b(40, 20, 0));
  // This row keeps the initial fill: 255 x 128 / 255 = 128.
  EXPECT_EQ(flat.at<cv::Vec3b>(1, 0), cv::Vec3b(128, 128, 128));  // white at alpha 128
}

TEST(Convert4Channels, RefusesOtherImagesLeavingTheOutput) {
  const cv::Mat sentinel(1, 1, CV_8UC1, cv::Scalar(7));
  for (const cv::Mat& src : {cv::Mat(), cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(1)),
                             cv::Mat(4, 4, CV_16UC4, cv::Scalar::all(1))}) {
    cv::Mat dst = sentinel;
    EXPECT_FALSE(convert4channels(src, dst));
    EXPECT_EQ(dst.data, sentinel.data);
  }
}

TEST(Make3Channels, BringsEachChannelCountToThreeOrRefuses) {
  struct Case {
    cv::Mat image;
    bool ok;
    cv::Vec3b firstPixel;
  };
  // Alpha 0 in the four-channel row must turn the colour white, which shows that the alpha is
  // applied and not just dropped. The 16-bit row has four channels too, but is refused by
  // convert4channels.
  const Case cases[] = {
      {cv::Mat(3, 3, CV_8UC1, cv::Scalar(9)), true, {9, 9, 9}},
      {cv::Mat(3, 3, CV_8UC3, cv::Scalar(1, 2, 3)), true, {1, 2, 3}},
      {cv::Mat(3, 3, CV_8UC4, cv::Scalar(1, 2, 3, 0)), true, {255, 255, 255}},
      {cv::Mat(3, 3, CV_8UC2, cv::Scalar(1, 2)), false, {}},
      {cv::Mat(3, 3, CV_16UC4, cv::Scalar::all(1)), false, {}},
      {cv::Mat(), false, {}},
  };
  for (const Case& c : cases) {
    // Only the header is copied, so after a refusal the data pointer must still equal that of the
    // table's image.
    cv::Mat image = c.image;
    const int typeBefore = image.type();
    EXPECT_EQ(make3channels(image), c.ok) << typeBefore;
    if (c.ok) {
      EXPECT_EQ(image.channels(), 3);
      EXPECT_EQ(image.at<cv::Vec3b>(0, 0), c.firstPixel);
    } else {
      EXPECT_EQ(image.type(), typeBefore);
      EXPECT_EQ(image.data, c.image.data);
    }
  }
}

TEST(FindDifferences, ConvertsCopiesAndReportsFailures) {
  // A transparent BGRA image is white: against a white image nothing differs.
  const cv::Mat transparent(10, 10, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  // One grey channel of 255 expands to white, matching the flattened transparent image.
  const cv::Mat white(10, 10, CV_8UC1, cv::Scalar(255));
  cv::Mat result;
  EXPECT_EQ(findDifferences(transparent, white, result, 0), 0);
  EXPECT_TRUE(same(result, cv::Mat(10, 10, CV_8UC3, cv::Scalar::all(255))));
  // The arguments are passed by value but share pixels with these matrices, so both the type and a
  // pixel are checked.
  EXPECT_EQ(transparent.type(), CV_8UC4);  // the caller's images stay as they were
  EXPECT_EQ(white.type(), CV_8UC1);
  EXPECT_EQ(transparent.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 0));

  const cv::Mat twoChannels(10, 10, CV_8UC2, cv::Scalar(1, 2));
  // Two channels fail on either side, because each image is converted on its own.
  for (const auto& [a, b] : {std::pair{twoChannels, white}, std::pair{white, twoChannels},
                             std::pair{cv::Mat(), white}}) {
    cv::Mat untouched;
    EXPECT_EQ(findDifferences(a, b, untouched, 0), 1);
    EXPECT_TRUE(untouched.empty());
  }
}

}  // namespace
