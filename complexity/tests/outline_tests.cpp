// Corner seeds and the background flood that gives the object outline.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "complexity.h"

using namespace photoline::complexity;

namespace {

// A grey picture whose four 30 x 30 corner blocks have the given values
// (tl, tr, bl, br); -1 draws a non-uniform block (a gradient of 0..87).
cv::Mat cornerPicture(int tl, int tr, int bl, int br, int rows = 120, int cols = 160) {
  cv::Mat img(rows, cols, CV_8UC3, cv::Scalar(128, 128, 128));
  const auto block = [&](int x, int y, int value) {
    const cv::Rect r(x, y, 30, 30);
    if (value >= 0) {
      img(r).setTo(cv::Scalar(value, value, value));
    } else {
      for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) img(r).at<cv::Vec3b>(i, j) = cv::Vec3b::all(static_cast<uchar>(3 * (i + j) / 2));
    }
  };
  block(0, 0, tl);
  block(cols - 30, 0, tr);
  block(0, rows - 30, bl);
  block(cols - 30, rows - 30, br);
  return img;
}

struct Flags {
  bool tl, tr, bl, br;
};

Flags seedsOf(const cv::Mat& img, std::string* printed = nullptr) {
  Flags f{};
  testing::internal::CaptureStdout();
  findCornerSeeds(img, f.tl, f.tr, f.bl, f.br);
  const std::string out = testing::internal::GetCapturedStdout();
  if (printed != nullptr) *printed = out;
  return f;
}

}  // namespace

TEST(FindCornerSeeds, NearUniformCornersAreFlagged) {
  struct Case {
    int tl, tr, bl, br;
    Flags expected;
  };
  const Case cases[] = {
      {250, 251, 249, 250, {true, true, true, true}},     // four white corners
      {200, 205, 198, -1, {true, true, true, false}},     // product over the bottom-right block
      {240, 240, 60, 60, {true, true, true, true}},       // two near pairs
      {100, 180, 120, 180, {false, true, false, true}},   // the two 180s are near each other
      {100, 109, 150, 200, {true, true, false, false}},   // 9 apart is near
      {100, 110, 150, 200, {false, false, false, true}},  // 10 is not: the brightest (br) alone
      {100, 180, 120, 179, {false, true, false, true}},
      {10, 40, 230, 70, {false, false, true, false}},     // no pair: brightest is bl
      {-1, -1, -1, -1, {true, false, false, false}},      // nothing uniform: tl
  };
  for (const Case& c : cases) {
    const Flags f = seedsOf(cornerPicture(c.tl, c.tr, c.bl, c.br));
    EXPECT_EQ(f.tl, c.expected.tl) << c.tl << " " << c.tr << " " << c.bl << " " << c.br;
    EXPECT_EQ(f.tr, c.expected.tr) << c.tl << " " << c.tr << " " << c.bl << " " << c.br;
    EXPECT_EQ(f.bl, c.expected.bl) << c.tl << " " << c.tr << " " << c.bl << " " << c.br;
    EXPECT_EQ(f.br, c.expected.br) << c.tl << " " << c.tr << " " << c.bl << " " << c.br;
  }
  // One black uniform corner among non-uniform ones: no mean is above 0, so
  // tl is chosen although it is not uniform.
  const Flags dark = seedsOf(cornerPicture(-1, 0, -1, -1));
  EXPECT_TRUE(dark.tl);
  EXPECT_FALSE(dark.tr || dark.bl || dark.br);
}

TEST(FindCornerSeeds, PrintsMeansThenFlags) {
  std::string printed;
  seedsOf(cornerPicture(250, 251, 249, -1), &printed);
  EXPECT_EQ(printed, "tl 250  tr 251  bl 249 br -300tl 1  tr 1  bl 1 br 0");
  seedsOf(cornerPicture(-1, -1, -1, -1), &printed);
  EXPECT_EQ(printed, "tl -100  tr -200  bl -400 br -300tl 0  tr 0  bl 0 br 0");
}

TEST(FindCornerSeeds, UniformMeansUpToTwentyFromTheCornerPixel) {
  cv::Mat img = cornerPicture(100, 100, 200, 200);
  img.at<cv::Vec3b>(29, 29) = cv::Vec3b::all(120);  // 20 above tl's corner pixel: still uniform
  img.at<cv::Vec3b>(0, img.cols - 30) = cv::Vec3b::all(79);  // 21 below tr's: not uniform
  std::string printed;
  const Flags f = seedsOf(img, &printed);
  // tl's mean is (899 * 100 + 120) / 900 = 100 in integer division.
  EXPECT_EQ(printed.substr(0, 30), "tl 100  tr -200  bl 200 br 200");
  EXPECT_FALSE(f.tl);
  EXPECT_FALSE(f.tr);
  EXPECT_TRUE(f.bl && f.br);
}

TEST(FindCornerSeeds, PicturesSmallerThanTheBlocks) {
  // The blocks are clipped to the picture and averaged over what they hold.
  std::string printed;
  const Flags small = seedsOf(cv::Mat(20, 12, CV_8UC3, cv::Scalar(90, 90, 90)), &printed);
  EXPECT_EQ(printed, "tl 90  tr 90  bl 90 br 90tl 1  tr 1  bl 1 br 1");
  EXPECT_TRUE(small.tl && small.tr && small.bl && small.br);
  for (const cv::Size size : {cv::Size(1, 1), cv::Size(1, 40), cv::Size(50, 2)}) {
    const Flags f = seedsOf(cv::Mat(size, CV_8UC3, cv::Scalar(7, 7, 7)));
    EXPECT_TRUE(f.tl && f.tr && f.bl && f.br) << size;
  }
}

TEST(FindObjectPolygon, FloodsFromBackgroundCornersOnly) {
  // A dark product covering the bottom-right corner on a light background,
  // outlined by its two inner edges.
  cv::Mat img(200, 240, CV_8UC3, cv::Scalar(230, 230, 230));
  img(cv::Rect(120, 100, 120, 100)).setTo(cv::Scalar(40, 40, 40));
  cv::Mat edges = cv::Mat::zeros(img.size(), CV_8UC1);
  cv::line(edges, {120, 100}, {239, 100}, cv::Scalar(255));
  cv::line(edges, {120, 100}, {120, 199}, cv::Scalar(255));
  const cv::Mat original = edges.clone();

  testing::internal::CaptureStdout();
  const auto polygon = findObjectPolygon(edges, img);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(polygon.has_value());
  // The edges were thickened in place with the 9 x 9 ellipse.
  EXPECT_EQ(edges.at<uchar>(96, 160), 255);
  EXPECT_EQ(original.at<uchar>(96, 160), 0);
  // The product is the foreground: its outline reaches from the thickened
  // edge to the picture's frame, which counts as background.
  const cv::Rect box = cv::boundingRect(*polygon);
  EXPECT_NEAR(box.x, 116, 1);
  EXPECT_NEAR(box.y, 96, 1);
  EXPECT_EQ(box.x + box.width, 239);
  EXPECT_EQ(box.y + box.height, 199);
}

TEST(FindObjectPolygon, ClosedLoopIsKeptAndNoEdgesGiveNothing) {
  const cv::Mat img(120, 160, CV_8UC3, cv::Scalar(250, 250, 250));
  cv::Mat edges = cv::Mat::zeros(img.size(), CV_8UC1);
  cv::rectangle(edges, {50, 30}, {110, 90}, cv::Scalar(255));
  testing::internal::CaptureStdout();
  const auto loop = findObjectPolygon(edges, img);
  cv::Mat none = cv::Mat::zeros(img.size(), CV_8UC1);
  const auto empty = findObjectPolygon(none, img);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(loop.has_value());
  const cv::Rect box = cv::boundingRect(*loop);
  EXPECT_EQ(box, cv::Rect(46, 26, 69, 69));  // the loop thickened by 4 on each side
  EXPECT_FALSE(empty.has_value());
}

TEST(FindObjectPolygon, TinyPicturesAreSafe) {
  for (const cv::Size size : {cv::Size(1, 1), cv::Size(1, 30), cv::Size(30, 1), cv::Size(2, 2), cv::Size(25, 18)}) {
    const cv::Mat img(size, CV_8UC3, cv::Scalar(200, 200, 200));
    cv::Mat edges = cv::Mat::zeros(size, CV_8UC1);
    testing::internal::CaptureStdout();
    const auto polygon = findObjectPolygon(edges, img);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(polygon.has_value()) << size;
  }
}
