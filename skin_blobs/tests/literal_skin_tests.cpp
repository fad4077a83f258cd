// The skin mask in strips must be the mask of the full-size conversions, bit
// for bit, whatever the size, on random and on real pictures.
#include <gtest/gtest.h>

#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "literal_skin.h"
#include "skin_blobs.h"
#include "test_support.h"

namespace {

void expectSameMask(const cv::Mat& image, const std::string& what) {
  const cv::Mat strips = photoline::skin_blobs::skinMask(image);
  const cv::Mat literal = photoline::skin_blobs::literalSkinMask(image);
  ASSERT_EQ(strips.size(), literal.size()) << what;
  EXPECT_EQ(cv::countNonZero(strips != literal), 0) << what;
}

}  // namespace

TEST(SkinMaskStrips, RandomPicturesOfManySizes) {
  cv::RNG rng(5);
  // Heights below, at and above a strip; widths that leave odd vector tails.
  // Wide ones are cut into several strips.
  const cv::Size sizes[] = {{1, 1}, {7, 3}, {33, 64}, {65, 65}, {101, 129}, {256, 200}, {317, 71}, {4099, 200}, {16500, 70}};
  for (const cv::Size& size : sizes) {
    cv::Mat image(size, CV_8UC3);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    expectSameMask(image, std::to_string(size.width) + "x" + std::to_string(size.height));
    // Skin-like tones only, so that the stretch has narrow extremes.
    cv::Mat tones(size, CV_8UC3);
    rng.fill(tones, cv::RNG::NORMAL, cv::Scalar(120, 150, 200), cv::Scalar(20, 20, 20));
    expectSameMask(tones, "tones " + std::to_string(size.width));
  }
  cv::Mat wide(300, 400, CV_8UC3);
  rng.fill(wide, cv::RNG::UNIFORM, 0, 256);
  expectSameMask(wide(cv::Rect(13, 7, 251, 190)), "a region of a larger image");
  expectSameMask(cv::Mat(90, 90, CV_8UC3, cv::Scalar(90, 120, 200)), "one colour");
}

TEST(SkinMaskStrips, SkinInSomeRowsOfAPlainBackground) {
  // Rows without a skin-coloured pixel skip the hue; the rest must still get
  // the whole image's stretch. One strip, two (the last one short), several.
  cv::RNG rng(8);
  const cv::Size sizes[] = {{300, 700}, {1000, 1100}, {4099, 400}};
  for (const cv::Size& size : sizes) {
    cv::Mat image(size, CV_8UC3, cv::Scalar(245, 245, 245));
    const int bands[][2] = {{0, 20}, {size.height / 2, 70}, {size.height - 30, 30}};
    for (const auto& band : bands) {
      cv::Mat rows = image(cv::Rect(size.width / 4, band[0], size.width / 3, band[1]));
      rng.fill(rows, cv::RNG::NORMAL, cv::Scalar(120, 150, 200), cv::Scalar(25, 25, 25));
    }
    image(cv::Rect(0, size.height / 3, 5, 5)).setTo(cv::Scalar(255, 0, 40));  // hue near 360 sets the stretch
    expectSameMask(image, std::to_string(size.width) + "x" + std::to_string(size.height));
  }
}

TEST(SkinMaskStrips, RealPhotos) {
  for (const char* name : {"astronaut.png", "plant.jpg", "rocket.jpg", "smarties.png", "go-turns-two-280x360.jpeg"}) {
    const cv::Mat photo = cv::imread(photoline::testkit::samplePath(name), cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty()) << name;
    expectSameMask(photo, name);
    cv::Mat larger;
    cv::resize(photo, larger, {}, 3.1, 3.1, cv::INTER_CUBIC);
    expectSameMask(larger, std::string(name) + " x3.1");
  }
}
