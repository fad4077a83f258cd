/*
 * Pins the focus grading stage by stage, then as a whole. The stage tests follow the order of the
 * data: working size and green channel, edge masks, filled contours, corner counts, and last the
 * grade of 0, 1 or 2 made from that evidence. They use drawn images whose pixel counts can be
 * worked out by hand. The SharpnessProbe tests then run drawn pictures and sample photos through
 * SharpnessProbeNew and check only the grade. No test depends on another.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "focus.h"
#include "SharpnessProbe/SharpnessProbe.h"
#include "test_support.h"

using namespace photoline::focus;

namespace {

// A missing sample is recorded as a failure but does not stop the test: the empty image is still
// returned, and the caller goes on with it.
cv::Mat sample(const char* name) {
  cv::Mat m = cv::imread(photoline::testkit::samplePath(name), cv::IMREAD_COLOR);
  EXPECT_FALSE(m.empty()) << name;
  return m;
}

cv::Mat checkerboard(int w, int h, int cell) {
  cv::Mat m(h, w, CV_8UC3);
  // A cell is white when its row and column numbers add up to an odd number. With cell 4, pixel
  // (0, 0) is black, (0, 4) white and (4, 4) black again.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) m.at<cv::Vec3b>(r, c) = ((r / cell + c / cell) % 2) ? cv::Vec3b(255, 255, 255) : cv::Vec3b(0, 0, 0);
  return m;
}

}  // namespace

TEST(FocusWorkingImage, LongerSideBroughtToAtMostAThousand) {
  struct Case {
    cv::Size in, out;
  };
  // Small images are never enlarged: 900 x 600 keeps its size because the divisor is held at 1 or
  // more. 1500 x 1000 divides by 1.5, and 666.67 is cut to 666, not rounded.
  const Case cases[] = {{{900, 600}, {900, 600}},     {{4000, 3000}, {1000, 750}}, {{3000, 4000}, {750, 1000}},
                        {{1000, 1000}, {1000, 1000}}, {{2000, 10}, {1000, 5}},     {{1500, 1000}, {1000, 666}}};
  for (const auto& c : cases) EXPECT_EQ(workingSize(c.in), c.out) << c.in;
}

TEST(FocusWorkingImage, GreenByteOfColourAndTheOnlyChannelOfGrey) {
  // Three different channel values, so that taking the wrong channel or a grey mix could not give
  // 200. Mat takes rows first and Size takes width first, hence 3000, 4000 here and 1000, 750
  // below.
  const cv::Mat colour(3000, 4000, CV_8UC3, cv::Scalar(10, 200, 30));
  const cv::Mat green = workingGreen(colour);
  EXPECT_EQ(green.size(), cv::Size(1000, 750));
  // Stops the test on a wrong type, because countNonZero below takes one channel only.
  ASSERT_EQ(green.type(), CV_8UC1);
  EXPECT_EQ(cv::countNonZero(green != 200), 0);

  const cv::Mat grey(600, 900, CV_8UC1, cv::Scalar(77));
  const cv::Mat same = workingGreen(grey);
  EXPECT_EQ(same.size(), cv::Size(900, 600));
  EXPECT_EQ(cv::countNonZero(same != 77), 0);
}

TEST(FocusMasks, TheFifteenPixelBandNeverHoldsEdges) {
  const cv::Size size(80, 60);
  // Everything strong, then everything weak: only the inner area may be marked.
  const cv::Mat high(size, CV_8UC1, cv::Scalar(255)), mid(size, CV_8UC1, cv::Scalar(100)), none(size, CV_8UC1, cv::Scalar(0));
  cv::Mat inner = cv::Mat::zeros(size, CV_8UC1);
  // Columns 16 to 64 and rows 16 to 44, which is 49 x 29 = 1421 pixels.
  inner(cv::Rect(16, 16, 80 - 31, 60 - 31)).setTo(255);  // 15 < column < 65, 15 < row < 45

  const EdgeMasks strong = buildEdgeMasks(high, none);
  EXPECT_EQ(cv::countNonZero(strong.strong != inner), 0);
  EXPECT_EQ(strong.strongCount, cv::countNonZero(inner));
  EXPECT_EQ(strong.weakCount, 0);
  EXPECT_EQ(cv::countNonZero(buildEdgeMasks(none, high).strong != inner), 0);  // the equalised response alone

  const EdgeMasks weak = buildEdgeMasks(mid, none);
  EXPECT_EQ(weak.strongCount, 0);
  EXPECT_EQ(weak.weakCount, cv::countNonZero(inner));
  // ANDing 255 with the weak value leaves that value inside and 0 outside, which is the weak mask
  // expected.
  EXPECT_EQ(cv::countNonZero(weak.weak != (inner & kWeakValue)), 0);
}

TEST(FocusMasks, ThresholdsOfStrongAndWeak) {
  struct Case {
    uchar plain, equalised;
    bool strong, weak;
  };
  // Both sides of each limit: strong needs plain above 180 or equalised above 220, weak needs
  // plain from 11 to 149. The pair 100 and 221 meets both and must count as strong only.
  const Case cases[] = {{181, 0, true, false},  {180, 220, false, false}, {0, 221, true, false}, {100, 221, true, false},
                        {149, 0, false, true},  {150, 0, false, false},   {11, 0, false, true},  {10, 0, false, false}};
  for (const auto& c : cases) {
    // 40 x 40 is large enough to leave 9 x 9 pixels inside the 15-pixel band; an image of 31 or
    // less a side would give no counts at all.
    const EdgeMasks m = buildEdgeMasks(cv::Mat(40, 40, CV_8UC1, cv::Scalar(c.plain)), cv::Mat(40, 40, CV_8UC1, cv::Scalar(c.equalised)));
    EXPECT_EQ(m.strongCount > 0, c.strong) << int(c.plain) << "/" << int(c.equalised);
    EXPECT_EQ(m.weakCount > 0, c.weak) << int(c.plain) << "/" << int(c.equalised);
  }
}

TEST(FocusRegions, LargeContoursWidenTheBoxAndAreFilledWhole) {
  cv::Mat mask = cv::Mat::zeros(100, 120, CV_8UC1);
  mask(cv::Rect(20, 30, 40, 40)).setTo(kWeakValue);  // a ring of 40 x 40, 5 wide
  mask(cv::Rect(25, 35, 30, 30)).setTo(0);
  cv::rectangle(mask, {90, 10}, {99, 19}, cv::Scalar(kWeakValue), cv::FILLED);  // 10 x 10: too small
  const LargeRegions regions = fillLargeContours(mask, kWeakValue);
  // The box holds the outermost pixels themselves, so 40 columns from 20 end at 59, not 60.
  EXPECT_EQ(regions.box.x1, 20);
  EXPECT_EQ(regions.box.y1, 30);
  EXPECT_EQ(regions.box.x2, 59);
  EXPECT_EQ(regions.box.y2, 69);
  // The ring's inner outline fills its hole instead of cutting it out.
  EXPECT_EQ(cv::countNonZero(regions.filled), 40 * 40);
  // Row 50, column 40 lies in the ring's hole and was 0 before the call: the filling is also
  // written back into the caller's mask.
  EXPECT_EQ(mask.at<uchar>(50, 40), kWeakValue);
  EXPECT_EQ(regions.filled.at<uchar>(15, 95), 0);
  EXPECT_EQ(mask.at<uchar>(15, 95), kWeakValue);  // left as it was

  cv::Mat empty = cv::Mat::zeros(100, 120, CV_8UC1);
  const LargeRegions nothing = fillLargeContours(empty, kStrongValue);
  // With no large contour the box keeps its inverted start, the image's width and height against
  // 0, 0. gradeFocus takes such boxes as they are.
  EXPECT_EQ(nothing.box.x1, 120);
  EXPECT_EQ(nothing.box.y1, 100);
  EXPECT_EQ(nothing.box.x2, 0);
  EXPECT_EQ(nothing.box.y2, 0);
}

TEST(FocusCorners, BandsTakeTheFirstFifthAndWhatLiesPastThreeFifths) {
  // Box 0..10: top rows 0-1, bottom rows 7-9, left columns 0-1, right columns 7-9.
  const cv::Mat all(12, 12, CV_8UC1, cv::Scalar(1));
  // The far side of the box is not counted: column 10 exists in the image, yet the bottom right is
  // 3 x 3 = 9, not 4 x 4.
  const CornerCounts c = countCorners({0, 0, 10, 10}, all, all);
  EXPECT_EQ(c.topLeft, 4);
  EXPECT_EQ(c.topRight, 6);
  EXPECT_EQ(c.bottomLeft, 6);
  EXPECT_EQ(c.bottomRight, 9);
  // The top-left corner reads its own image; an inverted box counts nothing.
  const CornerCounts own = countCorners({0, 0, 10, 10}, cv::Mat::zeros(12, 12, CV_8UC1), all);
  EXPECT_EQ(own.topLeft, 0);
  EXPECT_EQ(own.bottomRight, 9);
  const CornerCounts inverted = countCorners({12, 12, 0, 0}, all, all);
  EXPECT_EQ(inverted.topLeft + inverted.topRight + inverted.bottomLeft + inverted.bottomRight, 0);
}

TEST(FocusDecision, EachBranchOfTheGrade) {
  const RegionBox inverted{1000, 750, 0, 0};
  const RegionBox box{100, 100, 300, 300};
  const CornerCounts some{5, 5, 5, 5};
  const CornerCounts none{};
  const CornerCounts strongMissesTopRight{5, 0, 5, 5};
  struct Case {
    const char* what;
    FocusEvidence e;
    int grade;
  };
  // The numbers sit close to the limits. 4 / 500 is 0.008, under 0.01, and 1001 / 500 is 2.002,
  // over 2. Two inverted boxes multiply two negative sides into equal areas of 750000, so they
  // count as covered. The shifted box covers 32000 of 40000, which is not above 80 %; its quotient
  // 1.25 would pass, but the centre distance of 20 is not below 20, so the grade is 1.
  const Case cases[] = {
      {"no strong pixels", {0, 500, box, box, some, some}, 0},
      {"strong under 1% of weak", {4, 500, box, box, some, some}, 0},
      {"strong over twice weak", {1001, 500, box, box, some, some}, 2},
      {"strong but no weak", {10, 0, box, box, some, some}, 2},
      {"no large contours at all", {100, 100, inverted, inverted, none, none}, 2},
      {"boxes agree", {100, 200, box, box, some, some}, 2},
      // The intersection covers all of the weak box, but one corner is weak only.
      {"weak-only corner, centred, more strong", {150, 100, box, box, strongMissesTopRight, some}, 2},
      {"weak-only corner, centred, fewer strong", {50, 100, box, box, strongMissesTopRight, some}, 2},
      {"weak box far larger than the strong one", {50, 100, {150, 150, 250, 250}, box, some, some}, 1},
      // Weak box 100..300, strong box shifted right: intersection 140..300 (80 %), centre 20 away.
      {"shifted strong box", {150, 100, {140, 100, 340, 300}, box, some, some}, 1},
      // Intersection 110..300 x 100..300 covers 95 % but its centre is only 5 away.
      {"small shift, weak-only corner", {150, 100, {110, 100, 310, 300}, box, strongMissesTopRight, some}, 2},
      // Touching boxes: the intersection is empty (0) and the quotient infinite.
      {"touching boxes", {100, 100, {300, 100, 500, 300}, box, some, some}, 1},
      // Nearby disjoint boxes: the unclamped intersection area is negative and
      // so is the quotient, which passes the quotient test as it stands.
      {"nearby disjoint boxes", {100, 100, {0, 0, 10, 10}, {12, 0, 22, 10}, some, some}, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(gradeFocus(c.e), c.grade) << c.what;
}

TEST(SharpnessProbe, FlatImageHasNoSharpDetail) {
  EXPECT_EQ(SharpnessProbeNew(cv::Mat(600, 900, CV_8UC3, cv::Scalar(90, 140, 200))), 0);
}

TEST(SharpnessProbe, FineCheckerboardIsStrongEverywhereAndSharp) {
  // The responses saturate over the whole picture: strong pixels, no weak ones.
  EXPECT_EQ(SharpnessProbeNew(checkerboard(300, 200, 4)), 2);
}

TEST(SharpnessProbe, LinesAlongTheImageEdgeStayOutOfTheInnerArea) {
  cv::Mat framed(400, 500, CV_8UC3, cv::Scalar(200, 200, 200));
  // At 500 x 400 the picture is not scaled down, so the frame stays within a few pixels of the
  // border, well inside the 15-pixel band. What is left inside is flat.
  cv::rectangle(framed, {1, 1}, {498, 398}, cv::Scalar(0, 0, 0), 2);
  EXPECT_EQ(SharpnessProbeNew(framed), 0);
}

TEST(SharpnessProbe, RealPhotoSharpThenBlurred) {
  const cv::Mat photo = sample("astronaut.png");
  EXPECT_EQ(SharpnessProbeNew(photo), 2);
  cv::Mat blurred;
  // The zero kernel size makes OpenCV derive it from the sigma of 3.
  cv::GaussianBlur(photo, blurred, {0, 0}, 3);
  EXPECT_EQ(SharpnessProbeNew(blurred), 0);
  EXPECT_EQ(SharpnessProbeNew(sample("text_defocus.jpg")), 0);
}

TEST(SharpnessProbe, GreyImageGradedAsItsOwnGreenChannel) {
  const cv::Mat photo = sample("go-turns-two-280x360.jpeg");
  cv::Mat green;
  cv::extractChannel(photo, green, 1);
  cv::Mat asColour;
  cv::merge(std::vector<cv::Mat>{green, green, green}, asColour);
  // The first check covers the one-channel path, the second that blue and red have no say in the
  // grade.
  EXPECT_EQ(SharpnessProbeNew(green), SharpnessProbeNew(asColour));
  EXPECT_EQ(SharpnessProbeNew(photo), SharpnessProbeNew(asColour));
}

TEST(SharpnessProbe, CallerPixelsUntouchedAndEmptyImageRaises) {
  const cv::Mat photo = sample("go-turns-two-280x360.jpeg");
  // A plain Mat copy would share the pixels and change along with them, so the comparison needs a
  // clone.
  const cv::Mat copy = photo.clone();
  SharpnessProbeNew(photo);
  EXPECT_EQ(cv::norm(photo, copy, cv::NORM_INF), 0);
  EXPECT_THROW(SharpnessProbeNew(cv::Mat()), cv::Exception);
}
