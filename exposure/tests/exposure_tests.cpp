/*
 * Checks the exposure levels through the exported call, on small images built in memory so that
 * the number of extreme pixels is known exactly. The expected levels follow from the pixel
 * weights, the 1 % and 5 % limits and the truncation after each group, so a change to one of these
 * shifts them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LightMeter/LightMeter.h"

namespace {

struct Levels {
  int result, over, under;
};

Levels meter(const cv::Mat& image) {
  // Presets outside 0 to 100, so that levels left unwritten can be told from a real level of 0.
  Levels l{-1, -7, -7};
  l.result = exprosureLevel(image, nullptr, l.over, l.under);
  return l;
}

// A 100 x 100 grey image of value 128 with `count` pixels (row by row) set to each given value.
cv::Mat greyWith(const std::vector<std::pair<int, int>>& valueCounts, int side = 100) {
  cv::Mat m(side, side, CV_8UC1, cv::Scalar(128));
  // Runs on across the pairs, so the groups lie one after another. The counts together must not
  // exceed side * side, or the writes leave the image.
  int next = 0;
  for (const auto& [value, count] : valueCounts)
    for (int i = 0; i < count; ++i, ++next) m.at<uchar>(next / side, next % side) = static_cast<uchar>(value);
  return m;
}

}  // namespace

TEST(LightMeter, LevelsOfGreyImages) {
  std::vector<std::pair<int, int>> everyDarkValueOnce;
  // Starts at 1 because a pixel of value 0 weighs a full 1 and would survive truncation.
  // Untruncated, these 24 weights add up to about 8.3, which would give level 1 instead of 0.
  for (int v = 1; v < 25; ++v) everyDarkValueOnce.push_back({v, 1});
  struct Case {
    const char* what;
    cv::Mat image;
    int over, under;
  };
  // On 10000 pixels a score of 100 reaches the full over level and 500 the full under level. For
  // value 24, 5000 * 0.9^24 is about 398.8, cut to 398, and 398 / 500 gives 79.
  const Case cases[] = {
      {"white", cv::Mat(100, 100, CV_8UC1, cv::Scalar(255)), 100, 0},
      {"black", cv::Mat(100, 100, CV_8UC1, cv::Scalar(0)), 0, 100},
      {"mid-grey", greyWith({}), 0, 0},
      {"50 white pixels: half of 1 %", greyWith({{255, 50}}), 50, 0},
      {"254 counts half", greyWith({{254, 100}}), 50, 0},
      {"253 counts a quarter", greyWith({{253, 200}}), 50, 0},
      {"all three", greyWith({{255, 25}, {254, 20}, {253, 60}}), 50, 0},
      {"just over 1 %", greyWith({{255, 101}}), 100, 0},
      {"252 and 25 never count", greyWith({{252, 5000}, {25, 5000}}), 0, 0},
      {"250 black pixels: half of 5 %", greyWith({{0, 250}}), 0, 50},
      // 225 / 10000 / 0.05 falls just short of 0.45 in double precision.
      {"value 1 weighs 0.9", greyWith({{1, 250}}), 0, 44},
      {"value 24 weighs 0.9^24", greyWith({{24, 5000}}), 0, 79},
      // Every weighted group is truncated as it is added: one pixel of each
      // dark value adds nothing, one of 254 and one of 253 add nothing.
      {"single dark pixels", greyWith(everyDarkValueOnce), 0, 0},
      {"single near-white pixels", greyWith({{254, 1}, {253, 1}}, 10), 0, 0},
  };
  for (const auto& c : cases) {
    const Levels l = meter(c.image);
    EXPECT_EQ(l.result, 0) << c.what;
    EXPECT_EQ(l.over, c.over) << c.what;
    EXPECT_EQ(l.under, c.under) << c.what;
  }
}

TEST(LightMeter, ColourImagesGoThroughTheirGrey) {
  const Levels white = meter(cv::Mat(40, 60, CV_8UC3, cv::Scalar(255, 255, 255)));
  EXPECT_EQ(white.over, 100);
  const Levels red = meter(cv::Mat(40, 60, CV_8UC3, cv::Scalar(0, 0, 255)));  // grey 76
  EXPECT_EQ(red.result, 0);
  EXPECT_EQ(red.over + red.under, 0);
  // Blue adds 0.114 * 128, about 14.6, rounded to 15. Each pixel then weighs 0.9^15, about 0.2,
  // well over the 5 % limit.
  const Levels navy = meter(cv::Mat(40, 60, CV_8UC3, cv::Scalar(128, 0, 0)));  // grey 15
  EXPECT_EQ(navy.under, 100);
}

TEST(LightMeter, PartOfALargerImageCountsOnlyItself) {
  cv::Mat whole(100, 200, CV_8UC1, cv::Scalar(255));
  whole(cv::Rect(100, 0, 100, 100)).setTo(128);
  whole(cv::Rect(150, 0, 1, 100)).setTo(0);
  whole(cv::Rect(151, 0, 1, 30)).setTo(0);
  // The view keeps the parent's row stride of 200, so reading it as one continuous block would
  // pick up the white left half and raise the over level.
  const Levels l = meter(whole(cv::Rect(120, 0, 80, 100)));
  EXPECT_EQ(l.result, 0);
  EXPECT_EQ(l.over, 0);
  EXPECT_EQ(l.under, 32);  // 130 black pixels of 8000, over 5 %: 32.5 truncated
}

TEST(LightMeter, RefusedImagesLeaveTheLevelsAlone) {
  // In order: no pixels, four channels, two channels, then two accepted channel counts whose
  // samples are wider than 8 bits.
  const cv::Mat refused[] = {cv::Mat(), cv::Mat(20, 20, CV_8UC4, cv::Scalar::all(255)),
                             cv::Mat(20, 20, CV_8UC2, cv::Scalar::all(255)), cv::Mat(20, 20, CV_16UC1, cv::Scalar(65535)),
                             cv::Mat(20, 20, CV_32FC3, cv::Scalar::all(1))};
  for (const cv::Mat& image : refused) {
    const Levels l = meter(image);
    EXPECT_EQ(l.result, 1) << image.type();
    EXPECT_EQ(l.over, -7);
    EXPECT_EQ(l.under, -7);
  }
  wchar_t path[] = L"/nonexistent.jpg";
  int over = 0, under = 0;
  EXPECT_EQ(exprosureLevel(cv::Mat(10, 10, CV_8UC1, cv::Scalar(0)), path, over, under), 0);  // the path is ignored
  EXPECT_EQ(under, 100);
}
