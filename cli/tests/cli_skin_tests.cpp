/*
 * Checks what the skin command prints, first for a drawn photo whose areas can be worked out by
 * hand, then for sample photos against direct calls of HaveSkin and GetSkinBlockFromMat. Both
 * tests run the real program and read its one JSON object, so a changed field name or blob order
 * fails here too. All of it compiles to nothing where PHOTOLINE_HAS_PersonaFinder is not defined.
 */
#ifdef PHOTOLINE_HAS_PersonaFinder
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "DermaPatch/DermaPatch.h"
#include "PersonaFinder/PersonaFinder.h"
#include "cli_test_support.h"
#include "test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

// A skin square (passes every colour rule) and a red one (only the HSV rule) on black.
std::string drawSkinPhoto(const ScratchDir& dir) {
  cv::Mat img = cv::Mat::zeros(200, 300, CV_8UC3);
  // A blob's area and box are measured between the centres of its border pixels, so 61 pixels a
  // side give a width of 60 and an area of 60 * 60 = 3600; the red square's 41 give 1600.
  img(cv::Rect(20, 30, 61, 61)).setTo(cv::Scalar(120, 150, 220));
  img(cv::Rect(150, 100, 41, 41)).setTo(cv::Scalar(0, 0, 200));
  const std::string path = dir.file("skin.png");
  cv::imwrite(path, img);
  return path;
}

TEST(CliSkin, ReportsShareAndBlobsOfEitherRule) {
  ScratchDir dir;
  const std::string path = drawSkinPhoto(dir);

  const auto plain = runCli({"skin", path});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const auto j = plain.json();
  EXPECT_EQ(j["result"].get<long long>(), 0);
  EXPECT_TRUE(j["hasSkin"].get<bool>());
  // 3502 / 60000 is 5.8 percent, and the fraction is dropped.
  EXPECT_EQ(j["skinPercent"].get<long long>(), 5);  // (3600 - 98) / 60000
  ASSERT_EQ(j["blobs"].size(), 1u);
  EXPECT_DOUBLE_EQ(j["blobs"][0]["area"].get<double>(), 3600 - 98);
  EXPECT_EQ(j["blobs"][0]["x"].get<long long>(), 20);
  EXPECT_EQ(j["blobs"][0]["y"].get<long long>(), 30);
  EXPECT_EQ(j["blobs"][0]["width"].get<long long>(), 60);
  EXPECT_EQ(j["blobs"][0]["height"].get<long long>(), 60);

  // The HSV rule also takes the red square, and no opening cuts the corners;
  // the share still comes from the three-rule search.
  const auto hsv = runCli({"skin", path, "--hsv"}).json();
  // Counting the red square as well would give 5200 / 60000, which is 8.
  EXPECT_EQ(hsv["skinPercent"].get<long long>(), 5);
  ASSERT_EQ(hsv["blobs"].size(), 2u);
  EXPECT_DOUBLE_EQ(hsv["blobs"][0]["area"].get<double>(), 3600);
  EXPECT_DOUBLE_EQ(hsv["blobs"][1]["area"].get<double>(), 1600);
  EXPECT_EQ(hsv["blobs"][1]["x"].get<long long>(), 150);
}

TEST(CliSkin, OneSearchAnswersAsTheLibraryCalls) {
  // The share and the blobs of the command are HaveSkin's and GetSkinBlockFromMat's.
  for (const char* name : {"astronaut.png", "go-turns-two-280x360.jpeg", "plant.jpg", "smarties.png"}) {
    SCOPED_TRACE(name);
    const std::string path = photoline::testkit::samplePath(name);
    const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    bool hasSkin = false;
    int percent = -1;
    const int result = HaveSkin(photo, hasSkin, percent);
    const CBlobResult blobs = GetSkinBlockFromMat(photo);

    const auto run = runCli({"skin", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto j = run.json();
    EXPECT_EQ(j["result"].get<long long>(), result);
    EXPECT_EQ(j["hasSkin"].get<bool>(), hasSkin);
    EXPECT_EQ(j["skinPercent"].get<long long>(), percent);
    // Stops here on a different count, since the loop below indexes the JSON by the library's blob
    // numbers.
    ASSERT_EQ(j["blobs"].size(), static_cast<std::size_t>(blobs.GetNumBlobs()));
    for (int i = 0; i < blobs.GetNumBlobs(); ++i) {
      EXPECT_EQ(j["blobs"][i]["area"].get<double>(), blobs.GetBlob(i).Area());
      EXPECT_EQ(j["blobs"][i]["x"].get<long long>(), blobs.GetBlob(i).GetBoundingBox().x);
      EXPECT_EQ(j["blobs"][i]["height"].get<long long>(), blobs.GetBlob(i).GetBoundingBox().height);
    }
  }
}

}  // namespace
#endif  // PHOTOLINE_HAS_PersonaFinder
