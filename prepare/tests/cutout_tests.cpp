// The cut-out engines' pieces: the check of a file against its alpha, the
// edge test, the classic variants' quality, and the engine table.
#include <gtest/gtest.h>

#include <functional>

#include <opencv2/imgproc.hpp>

#include "prepare.h"

namespace photoline::prepare {
namespace {

cv::Mat discAlpha() {
  cv::Mat alpha = cv::Mat::zeros(100, 100, CV_8UC1);
  cv::circle(alpha, {50, 50}, 30, cv::Scalar(255), cv::FILLED);
  return alpha;
}

// The file as it should be: the disc dark, the rest exact white.
cv::Mat fileOf(const cv::Mat& alpha) {
  cv::Mat file(alpha.size(), CV_8UC3, cv::Scalar(255, 255, 255));
  file.setTo(cv::Scalar(60, 80, 200), alpha >= 128);
  return file;
}

TEST(MaskCheck, LostProductAndLeftBackdropAreMeasured) {
  const cv::Mat alpha = discAlpha();
  struct Case {
    const char* what;
    std::function<void(cv::Mat&)> damage;
    double lostAtLeast, lostAtMost, leftAtLeast, leftAtMost;
  } cases[] = {
      {"clean", [](cv::Mat&) {}, 0, 0, 0, 0},
      // The right half of the disc snapped to white: about half the product.
      {"half the product white", [](cv::Mat& f) { f(cv::Rect(50, 0, 50, 100)).setTo(cv::Scalar(255, 255, 255)); }, 0.45,
       0.55, 0, 0},
      // Grey left in a corner of the backdrop, far from the product.
      {"grey in the backdrop", [](cv::Mat& f) { f(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(200, 200, 200)); }, 0, 0,
       0.01, 0.03},
      // A soft grey ring hugging the product is not counted as backdrop left.
      {"grey at the outline", [](cv::Mat& f) { cv::circle(f, {50, 50}, 31, cv::Scalar(200, 200, 200), 2); }, 0, 0.05,
       0, 0},
  };
  for (const Case& c : cases) {
    cv::Mat file = fileOf(alpha);
    c.damage(file);
    const MaskCheck check = checkAgainstMask(file, alpha);
    EXPECT_GE(check.productLost, c.lostAtLeast) << c.what;
    EXPECT_LE(check.productLost, c.lostAtMost) << c.what;
    EXPECT_GE(check.backdropLeft, c.leftAtLeast) << c.what;
    EXPECT_LE(check.backdropLeft, c.leftAtMost) << c.what;
  }
}

// An enlarged product keeps its edges crisp: a step inside the product,
// enlarged five times, rises from 10 % to 90 % over fewer pixels than
// bicubic enlargement alone spreads it (4 px).
TEST(FrameCutout, EnlargedProductIsSharpened) {
  Cutout cut;
  cut.onWhite = cv::Mat(60, 60, CV_8UC3, cv::Scalar(255, 255, 255));
  cut.onWhite(cv::Rect(10, 10, 20, 40)).setTo(cv::Scalar(40, 40, 40));
  cut.onWhite(cv::Rect(30, 10, 20, 40)).setTo(cv::Scalar(200, 200, 200));
  cut.alpha = cv::Mat::zeros(60, 60, CV_8UC1);
  cut.alpha(cv::Rect(10, 10, 40, 40)).setTo(255);
  const cv::Rect box(10, 10, 40, 40);
  const Framed framed = frameCutout(cut, box, 200, 220, "");
  ASSERT_FALSE(framed.square.empty());
  // Along the middle row, from the dark half to the light one.
  const int y = framed.placed.y + framed.placed.height / 2;
  int from = -1, to = -1;
  for (int x = framed.placed.x + 20; x < framed.placed.x + 180; ++x) {
    const int v = framed.square.at<cv::Vec3b>(y, x)[1];
    if (from < 0 && v >= 40 + 16) from = x;     // 10 % of the rise
    if (to < 0 && v >= 40 + 144) to = x;        // 90 %
  }
  ASSERT_GT(from, 0);
  ASSERT_GT(to, 0);
  EXPECT_LE(to - from, 3) << "10-90 % rise over " << to - from << " px";
  // The two halves keep their own levels away from the step.
  EXPECT_NEAR(framed.square.at<cv::Vec3b>(y, framed.placed.x + 30)[1], 40, 2);
  EXPECT_NEAR(framed.square.at<cv::Vec3b>(y, framed.placed.x + 170)[1], 200, 2);
}

TEST(CutByEdges, ASideRunThroughByTheProduct) {
  cv::Mat inside = discAlpha();
  EXPECT_FALSE(cutByEdges(inside));
  cv::Mat cut = cv::Mat::zeros(100, 100, CV_8UC1);
  cv::rectangle(cut, cv::Rect(60, 20, 40, 60), cv::Scalar(255), cv::FILLED);  // reaches the right edge
  EXPECT_TRUE(cutByEdges(cut));
  cv::Mat touch = cv::Mat::zeros(100, 100, CV_8UC1);
  touch.at<uchar>(50, 99) = 255;  // one pixel on the edge: not cut
  cv::circle(touch, {70, 50}, 20, cv::Scalar(255), cv::FILLED);
  EXPECT_FALSE(cutByEdges(touch));
}

TEST(Engines, StudioThenClassicByName) {
  ASSERT_GE(cutoutEngines().size(), 2u);
  EXPECT_EQ(cutoutEngines()[0].name, "studio");
  EXPECT_EQ(cutoutEngines()[1].name, "classic");
  EXPECT_NE(findEngine("classic"), nullptr);
  EXPECT_EQ(findEngine("no-such"), nullptr);
  std::string error;
  const Cutout none = chooseCutout(cv::Mat(50, 50, CV_8UC3, cv::Scalar(200, 200, 200)), "no-such", "/tmp", {}, error);
  EXPECT_TRUE(none.engine.empty());
  EXPECT_NE(error.find("unknown cut-out engine"), std::string::npos);
}

}  // namespace
}  // namespace photoline::prepare
