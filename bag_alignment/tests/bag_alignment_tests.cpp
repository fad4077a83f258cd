// The measurement as a caller sees it: drawn bags on plain and shaded backgrounds.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <opencv2/imgproc.hpp>

#include "BagPlacer/BagPlacer.h"

namespace {

const cv::Scalar kWhite(255, 255, 255);
const cv::Scalar kBrown(40, 70, 120);

// A bag on white, 500 x 400 times `scale`: body at columns 100..399 and rows
// 150..349, a handle 140 wide rising to row 60, `handle` pixels thick.
cv::Mat drawBag(double scale, int handle, const cv::Scalar& background = kWhite) {
  auto s = [scale](int v) { return static_cast<int>(v * scale); };
  cv::Mat img(s(400), s(500), CV_8UC3, background);
  cv::rectangle(img, cv::Rect(s(100), s(150), s(300), s(200)), kBrown, cv::FILLED);
  cv::rectangle(img, cv::Rect(s(180), s(60), s(140), s(91)), kBrown, cv::FILLED);
  cv::rectangle(img, cv::Rect(s(180 + handle), s(60 + handle), s(140 - 2 * handle), s(90 - handle)), background,
                cv::FILLED);
  return img;
}

constexpr RECT kUntouched{-7, -7, -7, -7};

struct Measured {
  int result;
  RECT rect;
};

Measured measure(const cv::Mat& img, int margin, int width) {
  Measured m{99, kUntouched};
  m.result = AligmentForBags(img, nullptr, margin, width, m.rect);
  return m;
}

void expectRect(const RECT& r, int left, int top, int right, int bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

void expectSame(const Measured& a, const Measured& b) {
  EXPECT_EQ(a.result, b.result);
  expectRect(a.rect, b.rect.left, b.rect.top, b.rect.right, b.rect.bottom);
}

}  // namespace

TEST(AligmentForBags, BagOnWhiteGivesTheDrawnDistances) {
  wchar_t path[] = L"/never/read.jpg";
  RECT rect = kUntouched;
  ASSERT_EQ(AligmentForBags(drawBag(1, 40), path, -1, 500, rect), 0);
  EXPECT_NEAR(rect.left, 100, 1);
  EXPECT_NEAR(rect.top, 60, 1);
  // The object's last column is 399: 500 - (399 + 5).
  EXPECT_NEAR(rect.right, 96, 1);
  EXPECT_NEAR(rect.bottom, 400 - 349, 1);
}

TEST(AligmentForBags, WiderImageIsMeasuredAtTheWorkingWidthAndScaledBack) {
  // Drawn on even coordinates, the 1000-wide bag halves exactly into the 500-wide one.
  const Measured small = measure(drawBag(1, 40), 15, 500);
  const Measured large = measure(drawBag(2, 40), 15, 500);
  ASSERT_EQ(small.result, 0);
  ASSERT_EQ(large.result, 0);
  EXPECT_EQ(large.rect.left, 2 * small.rect.left);
  EXPECT_EQ(large.rect.top, 2 * small.rect.top);
  // right = C - trunc(x * scale + 5): the bias is added after scaling.
  EXPECT_EQ(large.rect.right, 2 * (small.rect.right + 5) - 5);
  EXPECT_EQ(large.rect.bottom, 2 * small.rect.bottom);
}

TEST(AligmentForBags, MarginActsAtTheWorkingScale) {
  // A handle 16 thick survives shrinking by 5 but not by 15, so the margin shows in `top`.
  const cv::Mat bag = drawBag(1, 16);
  const Measured fifteen = measure(bag, 15, 500);
  ASSERT_EQ(fifteen.result, 0);
  EXPECT_GT(fifteen.rect.top, 140);
  EXPECT_NEAR(measure(bag, 5, 500).rect.top, 60, 1);
  // Any negative margin is 15.
  for (int margin : {-1, -15, INT_MIN}) expectSame(measure(bag, margin, 500), fifteen);

  // Narrower than the working width: the size stays and the margin scales, 15 * 250 / 500 = 7.
  const cv::Mat narrow = drawBag(0.5, 40);  // handle 20 thick
  const Measured rescaled = measure(narrow, 15, 500);
  expectSame(rescaled, measure(narrow, 7, 250));
  EXPECT_NEAR(rescaled.rect.top, 30, 1);
  EXPECT_GT(measure(narrow, 15, 250).rect.top, 60);
}

TEST(AligmentForBags, RefusedCallsLeaveTheRectUntouched) {
  const cv::Mat bag = drawBag(0.5, 40);
  struct Case {
    cv::Mat image;
    int margin, width, result;
  };
  const Case cases[] = {
      {bag, 16, 15, 1},                          // margin wider than the working width
      {bag, -1, 14, 1},                          // the default 15 too
      {bag, 0, 0, 1},                            // no working width
      {bag, 0, -3, 1},                           // a negative one
      {cv::Mat(), 15, 500, 1},                   // no pixels
      {cv::Mat(0, 10, CV_8UC3), 15, 500, 1},     // zero elements
      {cv::Mat(40, 40, CV_8UC2, cv::Scalar(9)), 15, 500, -2},  // unsupported channel count
  };
  for (const Case& c : cases) {
    const Measured m = measure(c.image, c.margin, c.width);
    EXPECT_EQ(m.result, c.result) << c.margin << " " << c.width;
    expectRect(m.rect, -7, -7, -7, -7);
  }
  // A margin equal to the working width is accepted.
  EXPECT_EQ(measure(bag, 15, 15).result, 0);
}

TEST(AligmentForBags, NoObjectGivesAZeroRect) {
  cv::Mat shaded(400, 500, CV_8UC3);  // no colour dominates, no edge: the lighting-plane path finds no box
  for (int r = 0; r < shaded.rows; ++r)
    for (int c = 0; c < shaded.cols; ++c)
      shaded.at<cv::Vec3b>(r, c) = cv::Vec3b(static_cast<uchar>(c * 255 / 499), static_cast<uchar>(r * 255 / 399), 128);
  const cv::Mat images[] = {cv::Mat(300, 400, CV_8UC3, cv::Scalar(128, 128, 128)),
                            cv::Mat(300, 400, CV_8UC1, cv::Scalar(200)),
                            cv::Mat(300, 1200, CV_8UC4, cv::Scalar(0, 0, 0, 0)), shaded};
  for (const cv::Mat& img : images) {
    const Measured m = measure(img, -1, 500);
    EXPECT_EQ(m.result, 0);
    expectRect(m.rect, 0, 0, 0, 0);
  }
}

TEST(AligmentForBags, ShadedBackgroundUsesTheLightingPlane) {
  cv::Mat img(400, 500, CV_8UC3);
  for (int r = 0; r < img.rows; ++r)
    for (int c = 0; c < img.cols; ++c)
      img.at<cv::Vec3b>(r, c) = cv::Vec3b(static_cast<uchar>(c * 255 / 499), static_cast<uchar>(r * 255 / 399), 128);
  cv::rectangle(img, cv::Rect(100, 150, 300, 200), cv::Scalar(20, 20, 20), cv::FILLED);
  const Measured m = measure(img, -1, 500);
  ASSERT_EQ(m.result, 0);
  EXPECT_NEAR(m.rect.left, 100, 1);
  EXPECT_NEAR(m.rect.top, 150, 1);
  EXPECT_NEAR(m.rect.right, 96, 1);
  EXPECT_NEAR(m.rect.bottom, 51, 1);
}

TEST(AligmentForBags, GreyAndAlphaImagesAreConvertedLikeTheColourEstimate) {
  const cv::Mat bag = drawBag(1, 40);
  const Measured colour = measure(bag, -1, 500);

  // Grey bag: the same as its three-channel copy.
  cv::Mat grey, greyBgr;
  cv::cvtColor(bag, grey, cv::COLOR_BGR2GRAY);
  cv::cvtColor(grey, greyBgr, cv::COLOR_GRAY2BGR);
  expectSame(measure(grey, -1, 500), measure(greyBgr, -1, 500));

  // Transparent surroundings read as white: the same as the bag on white.
  cv::Mat rgba;
  cv::cvtColor(drawBag(1, 40, cv::Scalar(0, 0, 0)), rgba, cv::COLOR_BGR2BGRA);
  for (int r = 0; r < rgba.rows; ++r)
    for (int c = 0; c < rgba.cols; ++c) {
      cv::Vec4b& p = rgba.at<cv::Vec4b>(r, c);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) p = cv::Vec4b(0, 0, 0, 0);
    }
  expectSame(measure(rgba, -1, 500), colour);
}

TEST(AligmentForBags, CallerPixelsAreNotModifiedAndOtherDepthsAreRefused) {
  const cv::Mat bag = drawBag(0.5, 40);
  const cv::Mat copy = bag.clone();
  measure(bag, -1, 500);  // same size: the working image is still a copy
  EXPECT_EQ(cv::norm(bag, copy, cv::NORM_INF), 0);

  cv::Mat deep;
  bag.convertTo(deep, CV_16U, 256);
  RECT rect = kUntouched;
  EXPECT_EQ(AligmentForBags(deep, nullptr, -1, 500, rect), -2);  // no OpenCV error reaches the caller
  EXPECT_EQ(rect.left, kUntouched.left);
  EXPECT_EQ(rect.bottom, kUntouched.bottom);
}
