#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "background_grading.h"

using photoline::background_grading::gradeBackground;
using photoline::background_grading::GradeResult;

namespace {

// A picture whose bytes are read as red, green, blue: a plain background with
// a product in the middle (well inside the frame band).
cv::Mat productOn(cv::Scalar background, int w = 500, int h = 400) {
  cv::Mat img(h, w, CV_8UC3, background);
  cv::rectangle(img, cv::Rect(w / 3, h / 4, w / 3, h / 2), cv::Scalar(30, 90, 160), cv::FILLED);
  cv::circle(img, {w / 2, h / 2}, h / 8, cv::Scalar(200, 40, 40), cv::FILLED);
  return img;
}

GradeResult grade(const cv::Mat& img, bool transparent = false) {
  return gradeBackground(img.data, img.cols, img.rows, transparent);
}

}  // namespace

TEST(GradeBackground, PlainBackgroundsGrade100WithTheirColour) {
  for (int level : {255, 128, 0}) {
    SCOPED_TRACE(level);
    const GradeResult r = grade(productOn(cv::Scalar::all(level)));
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(r.red, level);
    EXPECT_EQ(r.green, level);
    EXPECT_EQ(r.blue, level);
    EXPECT_EQ(r.varianceRed, 0.0);
    EXPECT_EQ(r.varianceBlue, 0.0);
    EXPECT_EQ(r.grade, 100);
  }
}

TEST(GradeBackground, GradientHasNoFlatBlock) {
  cv::Mat img = productOn(cv::Scalar::all(255));
  for (int y = 0; y < img.rows; ++y)
    for (int x = 0; x < img.cols; ++x)
      if (x < 75 || x >= 425 || y < 60 || y >= 340) img.at<cv::Vec3b>(y, x) = cv::Vec3b::all(x * 255 / img.cols);
  const GradeResult r = grade(img);
  EXPECT_EQ(r.found, 0);
  EXPECT_EQ(r.red, -1);
  EXPECT_EQ(r.varianceGreen, -1.0);
  EXPECT_EQ(r.grade, -1);
}

// Black squares spoil corner windows: each spoilt corner costs a vote.
TEST(GradeBackground, EachCornerIsAVote) {
  const cv::Rect windows[4] = {{1, 1, 10, 10}, {1, 389, 10, 10}, {489, 389, 10, 10}, {489, 1, 10, 10}};
  struct Case {
    int spoilt, found, grade;
  };
  for (const Case& c : {Case{0, 1, 100}, Case{1, 1, 99}, Case{2, 1, 97}, Case{3, 0, -1}}) {
    SCOPED_TRACE(c.spoilt);
    cv::Mat img = productOn(cv::Scalar::all(255));
    for (int k = 0; k < c.spoilt; ++k) cv::rectangle(img, windows[k], cv::Scalar::all(0), cv::FILLED);
    const GradeResult r = grade(img);
    EXPECT_EQ(r.found, c.found);
    EXPECT_EQ(r.grade, c.grade);
  }
}

// Left and right halves in two flat colours: two votes each, the bigger side wins.
TEST(GradeBackground, TwoPairsOfCornersTheBiggerClusterWins) {
  const cv::Scalar a(240, 240, 240), b(180, 200, 230);
  for (int split : {300, 200}) {
    SCOPED_TRACE(split);
    cv::Mat img(400, 500, CV_8UC3, b);
    cv::rectangle(img, cv::Rect(0, 0, split, 400), a, cv::FILLED);
    cv::rectangle(img, cv::Rect(170, 100, 160, 200), cv::Scalar(30, 90, 160), cv::FILLED);
    const GradeResult r = grade(img);
    ASSERT_EQ(r.found, 1);
    const cv::Scalar& bigger = split > 250 ? a : b;
    EXPECT_EQ(r.red, bigger[0]);
    EXPECT_EQ(r.blue, bigger[2]);
    EXPECT_EQ(r.grade, 97);
  }
}

// Specks in the frame that do not reach the product: 900 pixels reject the
// picture, 899 do not, and a transparent picture is not asked.
TEST(GradeBackground, ClutterAllowanceAndTransparentSkip) {
  struct Case {
    int specks;
    bool transparent;
    int found;
  };
  for (const Case& c : {Case{899, false, 1}, Case{900, false, 0}, Case{900, true, 1}}) {
    SCOPED_TRACE(testing::Message() << c.specks << (c.transparent ? " transparent" : ""));
    cv::Mat img = productOn(cv::Scalar::all(255));
    cv::rectangle(img, cv::Rect(50, 100, 20, 45), cv::Scalar::all(0), cv::FILLED);  // 900 pixels
    if (c.specks == 899) img.at<cv::Vec3b>(100, 50) = cv::Vec3b::all(255);
    EXPECT_EQ(grade(img, c.transparent).found, c.found);
  }
}

TEST(GradeBackground, TooSmallForThreeRingsHasNoBackground) {
  // 91 pixels hold only five blocks across; 92 hold six.
  EXPECT_EQ(grade(cv::Mat(300, 91, CV_8UC3, cv::Scalar::all(255))).found, 0);
  EXPECT_EQ(grade(cv::Mat(91, 300, CV_8UC3, cv::Scalar::all(255))).found, 0);
  EXPECT_EQ(grade(cv::Mat(92, 300, CV_8UC3, cv::Scalar::all(255))).found, 1);
  EXPECT_EQ(gradeBackground(nullptr, 500, 400, false).found, 0);
}

TEST(FindFlatBlocks, RingWalkOrderAndGridOffsets) {
  const cv::Mat img(400, 500, CV_8UC3, cv::Scalar::all(255));
  photoline::background_grading::Grader g;
  g.w = 500;
  g.h = 400;
  g.n = 500 * 400;
  g.bandRows = 60;
  g.bandCols = 75;
  photoline::background_grading::splitPlanes(g, img.data);
  photoline::background_grading::markFrame(g);
  photoline::background_grading::findFlatBlocks(g);
  ASSERT_FALSE(g.failed);
  const int i = 33, j = 26;  // (500 - 2) / 15 and (400 - 2) / 15
  EXPECT_EQ(g.blockCols, i);
  EXPECT_EQ(g.blockRows, j);
  ASSERT_EQ(g.flatOrigin.size(), static_cast<std::size_t>(6 * (i + j - 6)));
  // Ring 0: down the left, along the bottom, up the right, back along the top;
  // the lower and right halves of the grid hug the far edges.
  using O = std::array<int, 2>;
  EXPECT_EQ(g.flatOrigin[0], (O{1, 1}));
  EXPECT_EQ(g.flatOrigin[1], (O{1, 16}));
  EXPECT_EQ(g.flatOrigin[j - 1], (O{1, 384}));
  EXPECT_EQ(g.flatOrigin[j], (O{16, 384}));
  EXPECT_EQ(g.flatOrigin[j + i - 2], (O{484, 384}));
  EXPECT_EQ(g.flatOrigin[2 * j + i - 3], (O{484, 1}));
  EXPECT_EQ(g.flatOrigin[2 * j + i - 2], (O{469, 1}));
  EXPECT_EQ(g.flatOrigin[2 * (i + j) - 5], (O{16, 1}));
  EXPECT_EQ(g.flatOrigin[2 * (i + j) - 4], (O{16, 16}));  // ring 1 starts
  // One plain colour: a single cluster, all four corners in it.
  ASSERT_EQ(g.clusters.size(), 1u);
  EXPECT_EQ(g.clusters[0].stats.count, static_cast<std::int64_t>(6 * (i + j - 6)) * 225);
  EXPECT_EQ(g.corner, (std::array<int, 4>{0, 0, 0, 0}));
}

// A one-row ramp 0..255 (grey levels 0, 1, 2, 3, 4, 4, 6, 7, 8, 9, 9, 11, ...):
// the cut leaves the boxes {8, 9} (colour 8, side 1) and {9, 9, 11} (colour 10,
// side 2) side by side. Level 9 is as near to 8 as to 10 and goes to the wider
// box, which leaves the queue first: 9 and 11 grow together, 8 stays apart.
TEST(GrowByGrey, EquallyNearBoxesGoToTheOneThatLeavesTheQueueFirst) {
  struct Case {
    int seed, first, last;  // the seed column and the run of columns it grows over
  };
  for (const Case& c : {Case{9, 9, 11}, Case{10, 9, 11}, Case{8, 8, 8}}) {
    SCOPED_TRACE(c.seed);
    photoline::background_grading::Grader g;
    g.w = 256;
    g.h = 1;
    g.n = 256;
    for (auto& p : g.plane) {
      p.resize(256);
      for (int x = 0; x < 256; ++x) p[x] = static_cast<std::int16_t>(x);
    }
    g.label.assign(256, photoline::background_grading::kFree);
    g.label[c.seed] = 0;
    g.clusters.resize(1);
    g.clusters[0].stats = photoline::background_grading::single(c.seed, c.seed, c.seed);
    photoline::background_grading::growByGrey(g);
    for (int x = c.first - 2; x <= c.last + 2; ++x)
      EXPECT_EQ(g.label[x], x >= c.first && x <= c.last ? 0 : photoline::background_grading::kFree) << "column " << x;
    EXPECT_EQ(g.clusters[0].stats.count, c.last - c.first + 1);
  }
}

TEST(VoteCorners, MajorityAndTies) {
  photoline::background_grading::Grader g;
  g.clusters.resize(3);
  g.clusters[0].stats.count = 500;
  g.clusters[1].stats.count = 700;
  g.clusters[2].stats.count = 500;
  struct Case {
    std::array<int, 4> corners;
    bool result;
    int votes, winner;
  };
  for (const Case& c : {Case{{-1, -1, -1, 2}, false, 0, 0}, Case{{2, 2, 2, 2}, true, 4, 2},
                        Case{{1, 0, 1, -1}, true, 2, 1}, Case{{0, 1, 1, 0}, true, 2, 1},
                        Case{{2, 0, 0, 2}, true, 2, 0}, Case{{0, 1, 2, -1}, true, 1, 0}}) {
    g.corner = c.corners;
    const auto vote = photoline::background_grading::voteCorners(g);
    ASSERT_EQ(vote.has_value(), c.result);
    if (!vote) continue;
    EXPECT_EQ(vote->votes, c.votes);
    if (c.votes > 1) {
      EXPECT_EQ(vote->winner, c.winner);
    }
  }
}

TEST(JudgeWinner, GradeAndRejections) {
  struct Case {
    const char* name;
    std::array<double, 3> variance;
    int votes;
    bool transparent;
    std::int64_t clutter;  // pixels outside background and object region, beyond the background
    std::int64_t ringLimit;
    double grade;          // 0: rejected
  };
  const std::int64_t count = 60000, pixels = 200000;
  for (const Case& c : {
           Case{"four votes", {0, 0, 0}, 4, false, 0, 20000, 100},
           Case{"three votes", {0, 0, 0}, 3, false, 0, 20000, 99},
           Case{"two votes", {0.1, 0.2, 0.3}, 2, false, 0, 20000, 91},
           Case{"one vote", {0, 0, 0}, 1, false, 0, 20000, 0},
           Case{"channel at the limit", {2.8, 0, 0}, 4, false, 0, 20000, 72},
           Case{"channel over the limit", {0, 2.9, 0}, 4, false, 0, 20000, 0},
           Case{"grade exactly 25", {2.5, 2.5, 2.5}, 4, false, 0, 20000, 0},
           Case{"grade just above 25", {2.5, 2.5, 2.49}, 4, false, 0, 20000, 25.1},
           Case{"899 clutter", {0, 0, 0}, 4, false, 899, 20000, 100},
           Case{"900 clutter", {0, 0, 0}, 4, false, 900, 20000, 0},
           Case{"ring limit reached", {0, 0, 0}, 4, false, 0, count, 0},
           Case{"ring limit one short", {0, 0, 0}, 4, false, 0, count - 1, 100},
           Case{"transparent skips clutter", {0, 0, 0}, 4, true, 5000, count, 100},
           Case{"transparent still needs 25", {2.5, 2.5, 2.5}, 4, true, 0, 20000, 0},
       }) {
    SCOPED_TRACE(c.name);
    photoline::background_grading::Stats winner;
    winner.count = count;
    winner.variance = c.variance;
    const std::int64_t object = pixels - count - c.clutter;
    const auto g =
        photoline::background_grading::judgeWinner(winner, c.votes, c.transparent, pixels, object, c.ringLimit);
    if (c.grade == 0) {
      EXPECT_FALSE(g.has_value());
    } else {
      ASSERT_TRUE(g.has_value());
      EXPECT_NEAR(*g, c.grade, 1e-9);
    }
  }
}

TEST(RingLimit, ScaledDownBelow512) {
  // 225 x 2 x (i + j - 2) pixels: 400 x 300 has i = 26, j = 19, scaled by 400/512.
  EXPECT_EQ(photoline::background_grading::ringLimit(400, 300), 15117);
  EXPECT_EQ(photoline::background_grading::ringLimit(300, 400), 15117);
  EXPECT_EQ(photoline::background_grading::ringLimit(512, 400), 26100);
  EXPECT_EQ(photoline::background_grading::ringLimit(1000, 400), 450 * (66 + 26 - 2));
}
