// Skin share and the placeholder model test.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "PersonaFinder/PersonaFinder.h"
#include "test_support.h"

namespace {

// Runs HaveSkin on painted frames whose blob areas can be worked out by hand, on a sample
// photograph and on images it must refuse, and HumanModelDll on an empty and a filled image.
// Outputs start at values the call has to overwrite, so one left unwritten fails the test.
const cv::Scalar kSkinBgr(120, 150, 220);

TEST(HaveSkin, AllSkinFrameMeasuresThroughPixelCentres) {
  // One blob of 999 x 999: 99.8 %, truncated.
  bool hasSkin = false;
  int percent = -1;
  EXPECT_EQ(HaveSkin(cv::Mat(1000, 1000, CV_8UC3, kSkinBgr), hasSkin, percent), 0);
  EXPECT_TRUE(hasSkin);
  EXPECT_EQ(percent, 99);
}

TEST(HaveSkin, SumsEveryBlob) {
  // Two 101 x 101 squares on a 400 x 250 frame: 2 x (100 x 100 - 98) / 100000 = 19.8 %.
  cv::Mat image = cv::Mat::zeros(250, 400, CV_8UC3);
  // The squares cover columns 20 to 120 and 200 to 300, so they stay separate blobs. One alone
  // would give 9902 / 100000, truncated to 9, which tells a sum from a single blob.
  image(cv::Rect(20, 20, 101, 101)).setTo(kSkinBgr);
  image(cv::Rect(200, 100, 101, 101)).setTo(kSkinBgr);
  bool hasSkin = false;
  int percent = -1;
  EXPECT_EQ(HaveSkin(image, hasSkin, percent), 0);
  EXPECT_TRUE(hasSkin);
  EXPECT_EQ(percent, 19);
}

TEST(HaveSkin, NoSkinAndNoImage) {
  struct Case {
    cv::Mat image;
    int result;
  };
  // The outputs are the same in all cases; only the result tells "searched, none found" from "no
  // image".
  const Case cases[] = {
      {cv::Mat(300, 200, CV_8UC3, cv::Scalar::all(128)), 0},  // searched, nothing found
      {cv::Mat(), 2},
      {cv::Mat(0, 10, CV_8UC3), 2},
  };
  for (const Case& c : cases) {
    bool hasSkin = true;
    int percent = 42;
    EXPECT_EQ(HaveSkin(c.image, hasSkin, percent), c.result);
    EXPECT_FALSE(hasSkin);
    EXPECT_EQ(percent, 0);
  }
}

TEST(HaveSkin, RealPersonShowsSkin) {
  const cv::Mat photo = cv::imread(photoline::testkit::samplePath("astronaut.png"), cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  bool hasSkin = false;
  int percent = -1;
  EXPECT_EQ(HaveSkin(photo, hasSkin, percent), 0);
  EXPECT_TRUE(hasSkin);
  // Loose bounds: the share depends on the photograph's content, not on a computed area.
  EXPECT_GE(percent, 1);
  EXPECT_LT(percent, 50);
}

TEST(HaveSkin, WrongTypesAreImagesItCannotSearch) {
  // Both start at non-failure values, since the catch path must reset them.
  bool hasSkin = true;
  int percent = 5;
  EXPECT_EQ(HaveSkin(cv::Mat(40, 40, CV_8UC1, cv::Scalar(0)), hasSkin, percent), 2);  // no OpenCV error reaches the caller
  EXPECT_FALSE(hasSkin);
  EXPECT_EQ(percent, 0);
}

TEST(HumanModelDll, AlwaysAnswersNoModel) {
  for (const cv::Mat& image : {cv::Mat(), cv::Mat(100, 100, CV_8UC3, kSkinBgr)}) {
    int result = 7;
    EXPECT_EQ(HumanModelDll(image, result), 0);
    EXPECT_EQ(result, 0);
  }
}

}  // namespace
