// The check works within each filled region's box: it must score and mask
// exactly as the full-size version does, on drawn and on real pictures.
#include <gtest/gtest.h>

#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "FlatSurround/FlatSurround.h"
#include "literal_flat_surround.h"
#include "test_support.h"

using namespace photoline::plain_background;

namespace {

void expectSameAsLiteral(const cv::Mat& image, const std::string& what) {
  cv::Mat mask, literalMask;
  const int score = checkFlatSurround(image, nullptr, 0, mask);
  const int literal = literalCheckFlatSurround(image, literalMask);
  EXPECT_EQ(score, literal) << what;
  ASSERT_EQ(mask.size(), literalMask.size()) << what;
  EXPECT_EQ(cv::countNonZero(mask != literalMask), 0) << what;
}

cv::Scalar randomColour(cv::RNG& rng, int lo = 0, int hi = 256) {
  return cv::Scalar(rng.uniform(lo, hi), rng.uniform(lo, hi), rng.uniform(lo, hi));
}

// A studio-like picture: a plain or graded background, a product in the middle,
// things touching the edges, and specks (scattered or in dense patches) that
// make many holes in the background fills.
cv::Mat drawScene(cv::RNG& rng) {
  const int w = rng.uniform(120, 420), h = rng.uniform(120, 420);
  cv::Mat image(h, w, CV_8UC3, randomColour(rng, 150));
  if (rng.uniform(0, 3) == 0) {  // a grade across the background: the fills split into bands
    for (int y = 0; y < h; ++y) image.row(y) += cv::Scalar::all(y * rng.uniform(10, 60) / h);
  }
  const int products = rng.uniform(1, 4);
  for (int p = 0; p < products; ++p) {
    const cv::Point c(rng.uniform(w / 4, 3 * w / 4 + 1), rng.uniform(h / 4, 3 * h / 4 + 1));
    if (rng.uniform(0, 2) == 0)
      cv::circle(image, c, rng.uniform(10, std::min(w, h) / 3), randomColour(rng, 0, 120), cv::FILLED);
    else
      cv::rectangle(image, c - cv::Point(rng.uniform(5, w / 3), rng.uniform(5, h / 3)),
                    c + cv::Point(rng.uniform(5, w / 3), rng.uniform(5, h / 3)), randomColour(rng, 0, 120), cv::FILLED);
  }
  const int touching = rng.uniform(0, 4);  // bars and lines reaching the edges
  for (int t = 0; t < touching; ++t) {
    const cv::Point a(rng.uniform(0, w), rng.uniform(0, 2) ? 0 : h - 1);
    const cv::Point b(rng.uniform(0, w), rng.uniform(0, h));
    cv::line(image, a, b, randomColour(rng, 0, 100), rng.uniform(1, 6));
  }
  const int patches = rng.uniform(0, 4);
  for (int q = 0; q < patches; ++q) {
    const cv::Rect area(rng.uniform(0, w), rng.uniform(0, h), rng.uniform(10, w), rng.uniform(10, h));
    const int step = rng.uniform(4, 30);
    const cv::Scalar speck = randomColour(rng, 0, 100);
    for (int y = area.y; y < area.y + area.height; y += step)
      for (int x = area.x; x < area.x + area.width; x += step)
        cv::rectangle(image, cv::Rect(x, y, rng.uniform(1, 4), rng.uniform(1, 4)), speck, cv::FILLED);
  }
  const int scattered = rng.uniform(0, 3) == 0 ? rng.uniform(0, 700) : 0;
  for (int s = 0; s < scattered; ++s)
    image.at<cv::Vec3b>(rng.uniform(0, h), rng.uniform(0, w)) = cv::Vec3b(20, 20, 20);
  return image;
}

}  // namespace

TEST(PlainBackgroundLiteral, DrawnScenesScoreAndMaskAsTheFullSizeVersion) {
  cv::RNG rng(20240611);
  int gridStage = 0;
  for (int k = 0; k < 120; ++k) {
    const cv::Mat image = drawScene(rng);
    cv::Mat mask;
    if (checkFlatSurround(image, nullptr, 0, mask) < 50) ++gridStage;
    expectSameAsLiteral(image, "scene " + std::to_string(k));
  }
  EXPECT_GT(gridStage, 10);  // the grid stage is compared too, not only the border stage
}

TEST(PlainBackgroundLiteral, RealPhotosScoreAndMaskAsTheFullSizeVersion) {
  for (const char* name : {"plant.jpg", "rocket.jpg", "astronaut.png", "smarties.png", "yellow_rose.png",
                           "go-turns-two-280x360.jpeg", "text_defocus.jpg", "skimage_logo.png"}) {
    const cv::Mat photo = cv::imread(photoline::testkit::samplePath(name), cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty()) << name;
    expectSameAsLiteral(photo, name);
    cv::Mat larger;  // more and larger regions reach the clutter tests
    cv::resize(photo, larger, {}, 2.5, 2.5, cv::INTER_CUBIC);
    expectSameAsLiteral(larger, std::string(name) + " x2.5");
  }
}

// The open area from a bridge image of the mesh's box alone, with meshes that
// touch the mask's edges.
TEST(PlainBackgroundLiteral, OpenAreaAsOnTheFullBridge) {
  cv::RNG rng(7);
  for (int k = 0; k < 40; ++k) {
    const int w = rng.uniform(60, 300), h = rng.uniform(60, 300);
    cv::Mat image(h, w, CV_8UC3, cv::Scalar(240, 240, 240));
    const int step = rng.uniform(3, 25);
    const cv::Rect area(rng.uniform(-20, w), rng.uniform(-20, h), rng.uniform(10, w), rng.uniform(10, h));
    for (int y = area.y; y < area.y + area.height; y += step)
      for (int x = area.x; x < area.x + area.width; x += step)
        cv::rectangle(image, cv::Rect(x, y, 2, 2), cv::Scalar(10, 10, 10), cv::FILLED);
    cv::Mat mask = cv::Mat::zeros(h + 2, w + 2, CV_8UC1);
    cv::Rect filled;
    cv::floodFill(image, mask, {w - 1, h - 1}, cv::Scalar(0, 0, 255), &filled, cv::Scalar::all(16),
                  cv::Scalar::all(16), 4 | (255 << 8) | cv::FLOODFILL_FIXED_RANGE);
    Contours contours;
    cv::findContours(mask, contours, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
    EXPECT_EQ(measureOpenArea(mask, contours, filled + cv::Point(1, 1)), literalMeasureOpenArea(mask, contours))
        << k;
  }
}
