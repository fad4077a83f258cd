// A seeded slice of the composed studio shots: the generator is repeatable
// and the studio cut-out keeps its accuracy on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StudioLift/StudioLift.h"
#include "studio_calibration.h"

namespace photoline::studio_calibration {
namespace {

// The drawn products only: no photo folder, so the slice is the same on every machine.
constexpr const char* kNoPhotos = "";

TEST(StudioCalibration, ShotsAreRepeatableAndTheirMasksKnown) {
  const Shot a = composeShot(7, kNoPhotos), b = composeShot(7, kNoPhotos);
  EXPECT_EQ(a.product, b.product);
  EXPECT_EQ(cv::countNonZero(a.photo.reshape(1) != b.photo.reshape(1)), 0);
  EXPECT_EQ(cv::countNonZero(a.truth != b.truth), 0);
  EXPECT_GT(cv::countNonZero(a.truth), 1000);
  EXPECT_EQ(maskIoU(a.truth, a.truth), 1.0);
  EXPECT_EQ(maskIoU(a.truth, cv::Mat::zeros(a.truth.size(), CV_8U)), 0.0);
}

TEST(StudioCalibration, TheWiderSetDrawsItsOwnProductsRepeatably) {
  std::vector<std::string> products;
  for (unsigned seed = 2000; seed < 2025; ++seed) {
    const Shot a = composeShot(seed, kNoPhotos, true);
    EXPECT_GT(cv::countNonZero(a.truth), 1000) << seed << " " << a.product;
    products.push_back(a.product);
  }
  const Shot a = composeShot(2008, kNoPhotos, true), b = composeShot(2008, kNoPhotos, true);
  EXPECT_EQ(cv::countNonZero(a.photo.reshape(1) != b.photo.reshape(1)), 0);
  EXPECT_EQ(cv::countNonZero(a.truth != b.truth), 0);
  for (const char* own : {"hair", "colander", "white-mug"})
    EXPECT_NE(std::find(products.begin(), products.end(), own), products.end()) << own;
}

TEST(StudioCalibration, SeededSliceKeepsItsAccuracy) {
  std::vector<double> scores;
  for (unsigned seed = 200; seed < 216; ++seed) {
    const Shot shot = composeShot(seed, kNoPhotos);
    const auto cut = studio_cutout::cutOutStudio(shot.photo);
    EXPECT_TRUE(cut.found) << seed << " " << shot.product << " on " << shot.backdrop << ": " << cut.reason;
    EXPECT_FALSE(cut.touchesEdge) << seed;
    scores.push_back(cut.found ? maskIoU(cut.alpha, shot.truth) : 0.0);
  }
  std::sort(scores.begin(), scores.end());
  // Measured 0.86 and 0.74 when this slice was set: drawn products only, so
  // white soles and white bottles on white weigh more than in the full set.
  EXPECT_GE(scores[scores.size() / 2], 0.84);
  EXPECT_GE(scores[1], 0.7);
}

}  // namespace
}  // namespace photoline::studio_calibration
