// The stages of the cut-out pipeline on small fixtures drawn in code.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "background_removal.h"

using namespace photoline::background_removal;
using photoline::contours::contourAreaOf;

namespace {

Contour rectPolygon(int x0, int y0, int x1, int y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

cv::Mat plain(int rows, int cols, cv::Scalar colour = cv::Scalar(250, 250, 250)) {
  return cv::Mat(rows, cols, CV_8UC3, colour);
}

// Bottom-right block cut off from the three corner seeds by an edge "L".
struct CutOffCorner {
  cv::Mat edges = cv::Mat::zeros(100, 100, CV_8UC1);
  cv::Mat image = plain(100, 100);
  explicit CutOffCorner(cv::Scalar blockColour) {
    cv::line(edges, {60, 60}, {60, 99}, cv::Scalar(255));
    cv::line(edges, {60, 60}, {99, 60}, cv::Scalar(255));
    image(cv::Rect(61, 61, 39, 39)).setTo(blockColour);
  }
};

}  // namespace

TEST(FindObjectPolygon, NoEdgesMeansNoForeground) {
  EXPECT_FALSE(findObjectPolygon(cv::Mat::zeros(60, 80, CV_8UC1), plain(60, 80), 0));
  EXPECT_FALSE(findObjectPolygon(cv::Mat::zeros(60, 80, CV_8UC1), plain(60, 80), 1));
}

TEST(FindObjectPolygon, ClosedLoopKeepsItsInside) {
  cv::Mat edges = cv::Mat::zeros(100, 120, CV_8UC1);
  cv::rectangle(edges, {30, 20}, {90, 70}, cv::Scalar(255));
  const auto polygon = findObjectPolygon(edges, plain(100, 120), 0);
  ASSERT_TRUE(polygon);
  // The loop thickened by the 5 x 5 ellipse (two pixels on every side), then
  // simplified with epsilon 2, which may cut a side back by up to two pixels.
  const cv::Rect box = cv::boundingRect(*polygon);
  EXPECT_EQ(box & cv::Rect(28, 18, 65, 55), box);
  EXPECT_EQ(box & cv::Rect(30, 20, 61, 51), cv::Rect(30, 20, 61, 51));
  EXPECT_GT(std::fabs(cv::contourArea(*polygon)), 60.0 * 50.0);
}

TEST(FindObjectPolygon, BorderRegionCutOffFromTheCorners) {
  struct Case {
    cv::Scalar blockColour;
    int borderMode;
    bool blockIsForeground;
  };
  const Case cases[] = {
      {cv::Scalar(250, 250, 250), 1, true},   // corner seeds only: the block stays
      {cv::Scalar(250, 250, 250), 0, false},  // the block's border pixels match the corners
      {cv::Scalar(201, 250, 250), 0, false},  // 49 away: still background
      {cv::Scalar(200, 250, 250), 0, true},   // exactly 50 away: does not qualify
  };
  for (const auto& c : cases) {
    const CutOffCorner f(c.blockColour);
    const auto polygon = findObjectPolygon(f.edges, f.image, c.borderMode);
    ASSERT_TRUE(polygon);
    const double area = std::fabs(cv::contourArea(*polygon));
    EXPECT_EQ(area > 1000, c.blockIsForeground) << "colour " << c.blockColour << " borderMode " << c.borderMode
                                                << " area " << area;
  }
}

TEST(WatershedMarkers, InsetGrowthAndBorderLines) {
  const cv::Size size(200, 160);
  {
    // 15 pixels across: the 20-pixel inset leaves nothing, only background marks.
    int n = -1;
    const cv::Mat m = drawWatershedMarkers(size, rectPolygon(90, 70, 105, 85), 0, 0, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(cv::countNonZero((m != 0) & (m != 255)), 0);
    EXPECT_GT(cv::countNonZero(m == 255), 0);
  }
  {
    // A large object: label 1 on the outline shrunk by 20 (or 8), 255 on the
    // one grown by 20 (or 50 in border mode).
    const Contour poly = rectPolygon(60, 50, 140, 110);
    int n = 0;
    const cv::Mat far = drawWatershedMarkers(size, poly, 0, 0, n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(cv::boundingRect(far == 1), cv::Rect(80, 70, 41, 21));
    const cv::Mat near = drawWatershedMarkers(size, poly, 1, 0, n);
    EXPECT_EQ(cv::boundingRect(near == 1), cv::Rect(68, 58, 65, 45));
    EXPECT_EQ(far.at<uchar>(80, 40), 255);   // grown by 20 on the left side
    EXPECT_EQ(far.at<uchar>(80, 10), 255);   // border line at x = 10
    EXPECT_EQ(far.at<uchar>(80, 190), 255);  // and at x = C - 10
    const cv::Mat border = drawWatershedMarkers(size, poly, 0, 1, n);
    EXPECT_EQ(border.at<uchar>(80, 40), 0);
    EXPECT_EQ(border.at<uchar>(80, 10), 255);  // grown by 50: reaches x = 10
  }
  {
    // An object within 10 pixels of the left side gets no line there.
    int n = 0;
    const cv::Mat m = drawWatershedMarkers(size, rectPolygon(8, 50, 100, 110), 0, 0, n);
    EXPECT_EQ(m.at<uchar>(5, 10), 0);
    EXPECT_EQ(m.at<uchar>(5, 190), 255);
  }
  {
    // An inset outline of length 10 or less is not drawn but still counts.
    int n = 0;
    const cv::Mat m = drawWatershedMarkers(size, rectPolygon(50, 50, 92, 92), 0, 0, n);
    EXPECT_EQ(n, 1);  // shrunk to a 2 x 2 square: length 6
    EXPECT_EQ(cv::countNonZero(m == 1), 0);
  }
}

TEST(WatershedRegions, ObjectColouredBoundariesWhiteFrameBlack) {
  cv::Mat image = plain(120, 160);
  cv::rectangle(image, {50, 30}, {110, 90}, cv::Scalar(30, 60, 170), cv::FILLED);
  const cv::Mat regions = watershedRegions(image, rectPolygon(50, 30, 110, 90), 0, 0);
  const cv::Vec3b black(0, 0, 0), white(255, 255, 255);
  EXPECT_EQ(regions.at<cv::Vec3b>(0, 0), black);
  EXPECT_EQ(regions.at<cv::Vec3b>(119, 80), black);
  EXPECT_EQ(regions.at<cv::Vec3b>(10, 10), black);  // background label 255 with n + 1 < 255
  const cv::Vec3b inside = regions.at<cv::Vec3b>(60, 80);
  EXPECT_NE(inside, black);
  EXPECT_NE(inside, white);
  int boundary = 0;
  for (int x = 40; x < 60; ++x) boundary += regions.at<cv::Vec3b>(60, x) == white;
  EXPECT_GE(boundary, 1);
}

TEST(ForegroundMask, ReferenceAtRowFiveColumnFive) {
  cv::Mat regions = cv::Mat::zeros(60, 80, CV_8UC3);
  regions(cv::Rect(20, 20, 30, 20)).setTo(cv::Scalar(10, 20, 30));
  const cv::Mat none = cv::Mat::zeros(60, 80, CV_8UC1);
  EXPECT_EQ(cv::countNonZero(foregroundMask(regions, none, none, 0)), 600);
  // An object over (5, 5) makes everything else foreground.
  regions(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(1, 2, 3));
  EXPECT_EQ(cv::countNonZero(foregroundMask(regions, none, none, 0)), 80 * 60 - 100);
  // A picture smaller than six pixels reads its nearest pixel, not past its end.
  EXPECT_EQ(cv::countNonZero(foregroundMask(cv::Mat::zeros(3, 3, CV_8UC3), none(cv::Rect(0, 0, 3, 3)),
                                            none(cv::Rect(0, 0, 3, 3)), 0)),
            0);
}

TEST(ForegroundMask, MergeKeepsTheLargestRegionWithItsHoles) {
  cv::Mat regions = cv::Mat::zeros(120, 160, CV_8UC3);
  regions(cv::Rect(20, 20, 70, 70)).setTo(cv::Scalar(9, 9, 9));  // large region...
  regions(cv::Rect(45, 45, 20, 20)).setTo(cv::Scalar(0, 0, 0));  // ...with a hole
  regions(cv::Rect(120, 30, 15, 15)).setTo(cv::Scalar(7, 7, 7)); // a small region
  const cv::Mat none = cv::Mat::zeros(120, 160, CV_8UC1);
  const cv::Mat fg = foregroundMask(regions, none, none, 1);
  EXPECT_EQ(fg.at<uchar>(30, 30), 255);
  EXPECT_EQ(fg.at<uchar>(55, 55), 0);    // the hole stays a hole
  EXPECT_EQ(fg.at<uchar>(37, 127), 0);   // the small region goes
  EXPECT_EQ(cv::countNonZero(foregroundMask(cv::Mat::zeros(120, 160, CV_8UC3), none, none, 1)), 0);

  // Strong edge contours join the foreground only where the strong mask agrees
  // and only when short (< 50) or long (> 300).
  cv::Mat edges = none.clone();
  cv::line(edges, {100, 100}, {130, 100}, cv::Scalar(255));  // length 30: joins
  cv::line(edges, {20, 110}, {90, 110}, cv::Scalar(255));    // length 70: left out
  const cv::Mat strong(120, 160, CV_8UC1, cv::Scalar(255));
  const cv::Mat merged = foregroundMask(cv::Mat::zeros(120, 160, CV_8UC3), edges, strong, 1);
  EXPECT_EQ(merged.at<uchar>(100, 115), 255);
  EXPECT_EQ(merged.at<uchar>(110, 50), 0);
}

TEST(ForegroundMask, ContourCountLineOnlyWhenMerging) {
  cv::Mat regions = cv::Mat::zeros(120, 160, CV_8UC3);
  regions(cv::Rect(20, 20, 70, 70)).setTo(cv::Scalar(9, 9, 9));
  regions(cv::Rect(45, 45, 20, 20)).setTo(cv::Scalar(0, 0, 0));   // a hole
  regions(cv::Rect(120, 30, 15, 15)).setTo(cv::Scalar(7, 7, 7));  // a second region
  const cv::Mat none = cv::Mat::zeros(120, 160, CV_8UC1);
  struct Case {
    cv::Mat regions;
    int mergeEdges;
    const char* printed;
  };
  const Case cases[] = {
      {regions, 1, "Contour size 3 \n"},  // outer, hole, small region
      {cv::Mat::zeros(120, 160, CV_8UC3), 1, "Contour size 0 \n"},
      {regions, 0, ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    foregroundMask(c.regions, none, none, c.mergeEdges);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.mergeEdges;
  }
}

TEST(GreyPatches, BrightenRoundsHalfToEvenAndClamps) {
  const int in[] = {0, 5, 15, 25, 89, 100, 194, 204, 205, 255};
  const int out[] = {30, 36, 46, 58, 128, 140, 243, 254, 255, 255};  // 205: 255.5 -> 256 -> 255
  cv::Mat row(1, 10, CV_8UC3);
  for (int i = 0; i < 10; ++i) row.at<cv::Vec3b>(0, i) = cv::Vec3b(in[i], in[i], in[i]);
  const cv::Mat b = brightenImage(row);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b.at<cv::Vec3b>(0, i)[1], out[i]) << in[i];
}

TEST(GreyPatches, SizeGreynessAndDistanceDecide) {
  struct Case {
    int side;
    int grey;
    bool nearObject;
    bool kept;
  };
  const Case cases[] = {
      {20, 89, true, true},    // hole contour area 439 (> 400), brightened 128: grey
      {18, 89, true, false},   // too small
      {20, 194, true, false},  // brightened 243: too light
      {20, 89, false, false},  // more than 100 pixels from the object
  };
  for (const auto& c : cases) {
    cv::Mat image = plain(300, 400, cv::Scalar(255, 255, 255));
    const Contour object = rectPolygon(40, 100, 120, 200);
    cv::rectangle(image, {40, 100}, {120, 200}, cv::Scalar(20, 40, 200), cv::FILLED);
    const int x = c.nearObject ? 150 : 300;
    image(cv::Rect(x, 140, c.side, c.side)).setTo(cv::Scalar(c.grey, c.grey, c.grey));
    const ContourList patches = findGreyPatches(image, object);
    bool found = false;
    for (const Contour& p : patches) found = found || cv::boundingRect(p).contains({x + c.side / 2, 140 + c.side / 2});
    EXPECT_EQ(found, c.kept) << c.side << " " << c.grey << " " << c.nearObject;
    if (c.kept && found) {
      EXPECT_EQ(static_cast<int>(contourAreaOf(patches[0])), 439);
    }
  }
}

TEST(Silhouette, GreyPatchesJoinTheSilhouetteAndOutlineOutsideTheObject) {
  cv::Mat image = plain(300, 400, cv::Scalar(255, 255, 255));
  cv::rectangle(image, {40, 100}, {120, 200}, cv::Scalar(20, 40, 200), cv::FILLED);
  image(cv::Rect(150, 140, 30, 30)).setTo(cv::Scalar(89, 89, 89));
  cv::Mat fg = cv::Mat::zeros(300, 400, CV_8UC1);
  fg(cv::Rect(40, 100, 81, 101)).setTo(255);
  const Contour object = rectPolygon(40, 100, 120, 200);

  cv::Mat untouched;
  const cv::Mat plainSil = makeSilhouette(image, fg, 0, object, untouched);
  EXPECT_TRUE(untouched.empty());
  EXPECT_EQ(plainSil.at<cv::Vec3b>(150, 80), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(plainSil.at<cv::Vec3b>(155, 165), cv::Vec3b(255, 255, 255));

  cv::Mat outline;
  const cv::Mat sil = makeSilhouette(image, fg, 1, object, outline);
  EXPECT_EQ(sil.at<cv::Vec3b>(155, 165), cv::Vec3b(0, 0, 0));
  ASSERT_EQ(outline.size(), image.size());
  EXPECT_GT(cv::countNonZero(cv::Mat(outline == 0).reshape(1)), 0);
  EXPECT_EQ(outline.at<cv::Vec3b>(155, 165), cv::Vec3b(255, 255, 255));  // only the outline is drawn

  // No patch at all: the outline picture is white.
  cv::Mat noPatch;
  makeSilhouette(plain(300, 400, cv::Scalar(255, 255, 255)), fg, 1, object, noPatch);
  EXPECT_EQ(cv::countNonZero(cv::Mat(noPatch != 255).reshape(1)), 0);
}

TEST(Composite, ArithmeticOfTheTracedAlpha) {
  cv::Mat photo(2, 3, CV_8UC3, cv::Scalar(10, 20, 30));
  cv::Mat trace(2, 2, CV_8UC4);  // narrower than the photo
  trace.at<cv::Vec4b>(0, 0) = cv::Vec4b(0, 0, 0, 255);
  trace.at<cv::Vec4b>(0, 1) = cv::Vec4b(128, 128, 128, 128);
  trace.at<cv::Vec4b>(1, 0) = cv::Vec4b(0, 0, 0, 0);
  trace.at<cv::Vec4b>(1, 1) = cv::Vec4b(255, 255, 255, 255);
  const cv::Mat c = compositeTrace(trace, photo);
  ASSERT_EQ(c.type(), CV_8UC4);
  ASSERT_EQ(c.size(), photo.size());
  EXPECT_EQ(c.at<cv::Vec4b>(0, 0), cv::Vec4b(10, 20, 30, 255));
  EXPECT_EQ(c.at<cv::Vec4b>(0, 1), cv::Vec4b(4, 9, 14, 128));
  EXPECT_EQ(c.at<cv::Vec4b>(1, 0), cv::Vec4b(255, 255, 255, 255));  // transparent: white
  EXPECT_EQ(c.at<cv::Vec4b>(1, 1), cv::Vec4b(0, 0, 0, 255));        // opaque white trace: black
  EXPECT_EQ(c.at<cv::Vec4b>(0, 2), cv::Vec4b(255, 255, 255, 255));  // beyond the trace
  // No trace, or one without alpha: entirely white.
  for (const cv::Mat& t : {cv::Mat(), cv::Mat(2, 3, CV_8UC3, cv::Scalar(0, 0, 0))})
    EXPECT_EQ(cv::countNonZero(cv::Mat(compositeTrace(t, photo) != 255).reshape(1)), 0);
}

TEST(Composite, GaussianKernelOfSigmaFour) {
  const std::vector<double> k = gaussianKernel(4.0f);
  ASSERT_EQ(k.size(), 9u);
  double sum = 0;
  for (double w : k) sum += w;
  EXPECT_NEAR(sum, 1.0, 1e-12);
  double norm = 0;
  for (int i = -4; i <= 4; ++i) norm += std::exp(-i * i / 32.0);
  EXPECT_NEAR(k[4], 1.0 / norm, 1e-12);
  EXPECT_DOUBLE_EQ(k[0], k[8]);
  EXPECT_EQ(gaussianKernel(1.5f).size(), 5u);
}

TEST(Composite, SofteningFollowsTheGrownOutlines) {
  // A hard black/white step between columns 23 and 24; a patch outline at column 20.
  cv::Mat result(40, 60, CV_8UC3, cv::Scalar(255, 255, 255));
  result(cv::Rect(0, 0, 24, 40)).setTo(cv::Scalar(0, 0, 0));
  cv::Mat outline(40, 60, CV_8UC3, cv::Scalar(255, 255, 255));

  EXPECT_EQ(cv::norm(softenAlongOutlines(result, outline), result, cv::NORM_INF), 0);  // white gate: unchanged

  cv::line(outline, {20, 0}, {20, 39}, cv::Scalar(0, 0, 0));
  const cv::Mat soft = softenAlongOutlines(result, outline);
  // Six erosions grow the outline to columns 14..26.
  EXPECT_GT(soft.at<cv::Vec3b>(20, 22)[0], 0);    // 2 away: softened
  EXPECT_LT(soft.at<cv::Vec3b>(20, 26)[0], 255);  // 6 away: softened
  EXPECT_EQ(soft.at<cv::Vec3b>(20, 27)[0], 255);  // 7 away: not
  EXPECT_EQ(soft.at<cv::Vec3b>(20, 28)[0], 255);  // 8 away: not
  EXPECT_EQ(soft.at<cv::Vec3b>(20, 10)[0], 0);    // gated but far from the step

  // Pictures narrower than the kernel stay inside their bounds.
  const cv::Mat tiny(3, 2, CV_8UC3, cv::Scalar(90, 90, 90));
  const cv::Mat tinyGate(3, 2, CV_8UC3, cv::Scalar(0, 0, 0));
  EXPECT_NEAR(softenAlongOutlines(tiny, tinyGate).at<cv::Vec3b>(1, 1)[2], 90, 1);
}

TEST(Composite, GateIsReadAtTheProportionalPosition) {
  cv::Mat result(80, 120, CV_8UC3, cv::Scalar(255, 255, 255));
  result(cv::Rect(0, 0, 60, 80)).setTo(cv::Scalar(0, 0, 0));
  cv::Mat gate(40, 60, CV_8UC3, cv::Scalar(255, 255, 255));  // half the size
  cv::line(gate, {30, 0}, {30, 39}, cv::Scalar(0, 0, 0));
  const cv::Mat soft = softenAlongOutlines(result, gate);
  EXPECT_GT(soft.at<cv::Vec3b>(40, 58)[0], 0);     // near the step, gated (gate column 29)
  EXPECT_EQ(soft.at<cv::Vec3b>(40, 90), result.at<cv::Vec3b>(40, 90));
}

TEST(Paths, ResultNamesAndProgramArguments) {
  const auto r = resultPaths("out", "photo.jpg");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], "out/result1_photo.jpg");
  EXPECT_EQ(r[3], "out/result4_photo.jpg");
  EXPECT_EQ(resultPaths("out", "")[1], "out/result2_");  // a source path ending with a separator
  EXPECT_EQ(programPath("/abs/zukOut.bmp"), "/abs/zukOut.bmp");
  EXPECT_EQ(programPath("-e/zukOut.bmp"), "./-e/zukOut.bmp");
  EXPECT_EQ(programPath("msl:x/zukOut.png"), "./msl:x/zukOut.png");
}
