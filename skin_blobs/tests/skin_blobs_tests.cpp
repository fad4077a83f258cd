// Blob collection, and the two skin searches on drawn fixtures and a real photo.
#include <gtest/gtest.h>

#include <memory>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "DermaPatch/DermaPatch.h"
#include "test_support.h"

namespace {

const cv::Scalar kSkinBgr(120, 150, 220);  // passes the RGB, CrCb and hue rules on black
const cv::Scalar kRedBgr(0, 0, 200);       // 8-bit hue 0, saturation 255, value 200

cv::Mat blackWith(cv::Size size, int type, const std::vector<cv::Rect>& rects, const cv::Scalar& colour) {
  cv::Mat m = cv::Mat::zeros(size, type);
  for (const cv::Rect& r : rects) m(r).setTo(colour);
  return m;
}

std::vector<cv::Point> firstPixels(const CBlobResult& blobs) {
  std::vector<cv::Point> out;
  for (int i = 0; i < blobs.GetNumBlobs(); ++i) {
    const auto& c = blobs.GetBlob(i).GetExternalContour();
    cv::Point first = c[0];
    for (const auto& p : c)
      if (p.y < first.y || (p.y == first.y && p.x < first.x)) first = p;
    out.push_back(first);
  }
  return out;
}

// --- the blob collection ---

TEST(BlobCollection, MeasuresAreaAndBoxThroughPixelCentres) {
  // A filled w x h rectangle measures (w - 1) x (h - 1), with a box that has no + 1,
  // also when it touches the image edge.
  for (const cv::Rect rect : {cv::Rect(10, 20, 41, 41), cv::Rect(3, 4, 400, 21), cv::Rect(0, 0, 420, 90)}) {
    const CBlobResult blobs(blackWith({420, 90}, CV_8UC1, {rect}, 255));
    ASSERT_EQ(blobs.GetNumBlobs(), 1) << rect;
    EXPECT_DOUBLE_EQ(blobs.GetBlob(0).Area(), (rect.width - 1.0) * (rect.height - 1.0)) << rect;
    EXPECT_EQ(blobs.GetBlob(0).GetBoundingBox(), cv::Rect(rect.x, rect.y, rect.width - 1, rect.height - 1));
  }
}

TEST(BlobCollection, OrdersBlobsByTheirFirstPixelInRasterOrder) {
  cv::Mat m = cv::Mat::zeros(60, 80, CV_8UC1);
  m(cv::Rect(5, 30, 10, 10)).setTo(255);   // starts lowest
  m(cv::Rect(60, 10, 5, 5)).setTo(255);    // starts on row 10, right
  m(cv::Rect(20, 10, 5, 40)).setTo(255);   // starts on row 10, left
  m(cv::Rect(40, 2, 3, 3)).setTo(255);     // starts first
  const CBlobResult blobs(m);
  EXPECT_EQ(firstPixels(blobs), (std::vector<cv::Point>{{40, 2}, {20, 10}, {60, 10}, {5, 30}}));
}

TEST(BlobCollection, JoinsDiagonalNeighboursAndSubtractsHoles) {
  cv::Mat m = cv::Mat::zeros(100, 100, CV_8UC1);
  m(cv::Rect(0, 0, 10, 10)).setTo(255);
  m(cv::Rect(10, 10, 10, 10)).setTo(255);  // touches the first square only at a corner
  m(cv::Rect(40, 40, 50, 50)).setTo(255);
  m(cv::Rect(50, 50, 20, 20)).setTo(0);    // a hole
  m(cv::Rect(55, 55, 5, 5)).setTo(255);    // an island in the hole: a blob of its own
  const CBlobResult blobs(m);
  ASSERT_EQ(blobs.GetNumBlobs(), 3);
  EXPECT_EQ(blobs.GetBlob(0).GetBoundingBox(), cv::Rect(0, 0, 19, 19));
  const CBlob& ring = blobs.GetBlob(1);
  ASSERT_EQ(ring.GetInternalContours().size(), 1u);
  const double hole = cv::contourArea(ring.GetInternalContours()[0]);
  // The hole's contour runs through the ring pixels around it: a 22 x 22 frame
  // of centres with its four corner pixels cut off.
  EXPECT_DOUBLE_EQ(hole, 21.0 * 21.0 - 4 * 0.5);
  EXPECT_DOUBLE_EQ(ring.Area(), 49.0 * 49.0 - hole);
  EXPECT_DOUBLE_EQ(blobs.GetBlob(2).Area(), 16.0);
}

TEST(BlobCollection, FiltersInPlaceKeepingOrderAndRefusesIndexesOutOfRange) {
  cv::Mat m = cv::Mat::zeros(50, 200, CV_8UC1);
  const int sides[] = {5, 20, 3, 30, 21};
  for (int i = 0; i < 5; ++i) m(cv::Rect(40 * i, 0, sides[i], sides[i])).setTo(255);
  CBlobResult blobs(m);
  ASSERT_EQ(blobs.GetNumBlobs(), 5);
  blobs.FilterByMinArea(400);  // 20 x 20 measures 361 and goes; 21 x 21 measures exactly 400 and stays
  ASSERT_EQ(blobs.GetNumBlobs(), 2);
  EXPECT_DOUBLE_EQ(blobs.GetBlob(0).Area(), 29.0 * 29.0);
  EXPECT_DOUBLE_EQ(blobs.GetBlob(1).Area(), 400.0);
  EXPECT_THROW(blobs.GetBlob(2), std::out_of_range);
  EXPECT_THROW(blobs.GetBlob(-1), std::out_of_range);
  EXPECT_THROW(CBlobResult().GetBlob(0), std::out_of_range);
}

TEST(BlobCollection, CopiesOwnTheirBlobs) {
  cv::Mat m = blackWith({100, 100}, CV_8UC1, {{5, 5, 30, 30}, {50, 50, 40, 40}}, 255);
  auto original = std::make_unique<CBlobResult>(m);
  CBlobResult copy = *original;
  CBlobResult assigned;
  assigned.AddBlob(copy.GetBlob(1));
  assigned = copy;
  copy.ClearBlobs();
  copy.AddBlob(original->GetBlob(0));
  original.reset();  // the copies must not share anything with it
  ASSERT_EQ(assigned.GetNumBlobs(), 2);
  EXPECT_EQ(assigned.GetBlob(1).GetExternalContour().size(), 4u * 39);
  ASSERT_EQ(copy.GetNumBlobs(), 1);
  EXPECT_DOUBLE_EQ(copy.GetBlob(0).Area(), 29.0 * 29.0);
}

TEST(BlobCollection, RefusesImagesThatAreNotOneChannelBytes) {
  EXPECT_THROW(CBlobResult(cv::Mat::zeros(10, 10, CV_8UC3)), cv::Exception);
  EXPECT_EQ(CBlobResult(cv::Mat()).GetNumBlobs(), 0);
}

// --- GetSkinBlock: 8-bit HSV threshold, no opening ---

TEST(GetSkinBlock, KeepsBlobsByAreaThenByBoundingBox) {
  struct Case {
    cv::Rect rect;
    int returned;
  };
  const Case cases[] = {
      {{20, 20, 41, 41}, 1},   // area 40 x 40 = 1600: kept, box 40 x 40
      {{20, 20, 40, 40}, 0},   // area 39 x 39 = 1521: below the area limit
      {{20, 20, 400, 21}, 0},  // area 399 x 20 passes, but the box is only 20 high
  };
  for (const Case& c : cases) {
    cv::Mat image = blackWith({480, 100}, CV_8UC3, {c.rect}, kRedBgr);
    IplImage header = cvIplImage(image);
    for (bool show : {false, true}) {  // no display here: showing returns without waiting
      const CBlobResult blobs = GetSkinBlock(&header, show);
      ASSERT_EQ(blobs.GetNumBlobs(), c.returned) << c.rect << " show " << show;
      if (c.returned) {
        EXPECT_DOUBLE_EQ(blobs.GetBlob(0).Area(), 1600.0);
        EXPECT_EQ(blobs.GetBlob(0).GetBoundingBox(), cv::Rect(20, 20, 40, 40));
      }
    }
  }
}

TEST(GetSkinBlock, AppliesEachThresholdOnItsSide) {
  // Hue 18 is skin, hue 19 is not; saturation and value must lie strictly above 50 and 80.
  struct Case {
    cv::Scalar bgr;
    cv::Vec3b hsv;  // what the 8-bit conversion makes of it
    bool skin;
  };
  const Case cases[] = {
      {{0, 153, 255}, {18, 255, 255}, true},   {{0, 162, 255}, {19, 255, 255}, false},
      {{205, 205, 255}, {0, 50, 255}, false},  {{204, 204, 255}, {0, 51, 255}, true},
      {{0, 0, 80}, {0, 255, 80}, false},       {{0, 0, 81}, {0, 255, 81}, true},
  };
  for (const Case& c : cases) {
    const cv::Mat bgr = blackWith({100, 100}, CV_8UC3, {{10, 10, 60, 60}}, c.bgr);
    cv::Mat hsv;
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    ASSERT_EQ(hsv.at<cv::Vec3b>(20, 20), c.hsv) << c.bgr;
    IplImage header = cvIplImage(bgr);
    EXPECT_EQ(GetSkinBlock(&header, false).GetNumBlobs(), c.skin ? 1 : 0) << c.bgr;
  }
}

TEST(GetSkinBlock, RefusesMissingOrWrongImages) {
  EXPECT_THROW(GetSkinBlock(nullptr, false), cv::Exception);
  cv::Mat grey = cv::Mat::zeros(50, 50, CV_8UC1);
  IplImage header = cvIplImage(grey);
  EXPECT_THROW(GetSkinBlock(&header, false), cv::Exception);
}

// --- GetSkinBlockFromMat: three colour rules and an opening ---

TEST(GetSkinBlockFromMat, OpeningDropsThinRegionsAndCutsCorners) {
  // A 10-pixel-high strip vanishes; a 60 x 60 square loses a 5 x 5 step at each
  // corner: 59 x 59 minus four corners of 24.5.
  const cv::Mat image = blackWith({500, 200}, CV_8UC3, {{20, 20, 60, 60}, {20, 150, 450, 10}}, kSkinBgr);
  const CBlobResult blobs = GetSkinBlockFromMat(image);
  ASSERT_EQ(blobs.GetNumBlobs(), 1);
  EXPECT_DOUBLE_EQ(blobs.GetBlob(0).Area(), 59.0 * 59.0 - 4 * 24.5);
  EXPECT_EQ(blobs.GetBlob(0).GetBoundingBox(), cv::Rect(20, 20, 59, 59));
}

TEST(GetSkinBlockFromMat, MeasuresABlobWithAHole) {
  // The opening leaves a square hole as it is; the outer corners are cut.
  cv::Mat image = blackWith({200, 200}, CV_8UC3, {{40, 40, 100, 100}}, kSkinBgr);
  image(cv::Rect(75, 75, 30, 30)).setTo(cv::Scalar::all(0));
  const CBlobResult blobs = GetSkinBlockFromMat(image);
  ASSERT_EQ(blobs.GetNumBlobs(), 1);
  const double outer = 99.0 * 99.0 - 4 * 24.5;
  const double hole = 31.0 * 31.0 - 4 * 0.5;
  EXPECT_DOUBLE_EQ(blobs.GetBlob(0).Area(), outer - hole);
}

TEST(GetSkinBlockFromMat, FindsNoSkinInGreyOrBlack) {
  for (int level : {0, 128, 230}) {
    const cv::Mat grey(300, 300, CV_8UC3, cv::Scalar::all(level));
    EXPECT_EQ(GetSkinBlockFromMat(grey).GetNumBlobs(), 0) << level;
  }
}

TEST(GetSkinBlockFromMat, FindsTheSkinOfARealPerson) {
  const cv::Mat photo = cv::imread(photoline::testkit::samplePath("astronaut.png"), cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  const CBlobResult blobs = GetSkinBlockFromMat(photo);
  ASSERT_GE(blobs.GetNumBlobs(), 1);
  double area = 0;
  for (int i = 0; i < blobs.GetNumBlobs(); ++i) {
    area += blobs.GetBlob(i).Area();
    EXPECT_GE(blobs.GetBlob(i).Area(), 1600.0);
    EXPECT_GT(blobs.GetBlob(i).GetBoundingBox().width, 20);
    EXPECT_GT(blobs.GetBlob(i).GetBoundingBox().height, 20);
  }
  const double share = area / photo.total();
  EXPECT_GT(share, 0.01);
  EXPECT_LT(share, 0.5);
}

TEST(GetSkinBlockFromMat, RefusesWhatIsNotEightBitBgr) {
  EXPECT_THROW(GetSkinBlockFromMat(cv::Mat()), cv::Exception);
  EXPECT_THROW(GetSkinBlockFromMat(cv::Mat(50, 50, CV_8UC4, cv::Scalar(120, 150, 220, 255))), cv::Exception);
  EXPECT_THROW(GetSkinBlockFromMat(cv::Mat(50, 50, CV_8UC1)), cv::Exception);
  // Three dimensions of BGR pixels: nothing of it may be read as a plain image.
  const int sizes[] = {60, 60, 2};
  EXPECT_THROW(GetSkinBlockFromMat(cv::Mat(3, sizes, CV_8UC3, cv::Scalar(120, 150, 220))), cv::Exception);
}

}  // namespace
