// The two clutter tests of the plain-background check on their own.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "plain_background.h"

using photoline::plain_background::Contours;
using photoline::plain_background::findAttachedContours;
using photoline::plain_background::measureOpenArea;

namespace {

std::vector<cv::Point> box(int x, int y, int w, int h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

}  // namespace

// A small contour is attached when a big outline lies in the window from 10 pixels
// before to 9 after one of its points, in each direction.
TEST(FindAttachedContours, WindowReachesTenBeforeAndNineAfter) {
  const std::vector<cv::Point> big = box(100, 100, 99, 99);  // outline on rows and columns 100 and 199
  struct Case {
    cv::Point speck;
    bool attached;
  };
  const Case cases[] = {
      {{150, 90}, false}, {{150, 91}, true},  {{150, 209}, true}, {{150, 210}, false},
      {{90, 150}, false}, {{91, 150}, true},  {{209, 150}, true}, {{210, 150}, false},
      {{150, 150}, false},  // inside, far from the outline
  };
  for (const auto& c : cases) {
    const Contours contours{big, {c.speck}};
    const std::vector<int> attached = findAttachedContours({300, 300}, contours);
    EXPECT_EQ(attached, c.attached ? std::vector<int>{1} : std::vector<int>{}) << c.speck;
  }
}

// Big means an area of at least 3600; big contours themselves are never reported.
TEST(FindAttachedContours, BigFromAreaThirtySixHundred) {
  const Contours square{box(100, 100, 60, 60), {{100, 95}}};      // 3600
  const Contours narrower{box(100, 100, 59, 61), {{100, 95}}};    // 3599
  EXPECT_EQ(findAttachedContours({300, 300}, square), std::vector<int>{1});
  EXPECT_EQ(findAttachedContours({300, 300}, narrower), std::vector<int>{});
}

namespace {

// The fill mask of a white picture with dark 3 x 3 dots every `spacing` pixels over
// [20, 80] x [20, 180] (mask coordinates), as the check builds it, and its contours.
struct Dotted {
  cv::Mat mask;
  Contours contours;
  explicit Dotted(int spacing) {
    cv::Mat image(198, 198, CV_8UC3, cv::Scalar(255, 255, 255));
    for (int y = 20; y <= 180; y += spacing)
      for (int x = 20; x <= 80; x += spacing)
        cv::rectangle(image, cv::Rect(x - 2, y - 2, 3, 3), cv::Scalar(0, 0, 0), cv::FILLED);  // centred on mask (x, y)
    mask = cv::Mat::zeros(200, 200, CV_8UC1);
    cv::floodFill(image, mask, {0, 0}, cv::Scalar(0, 0, 255), nullptr, cv::Scalar::all(16), cv::Scalar::all(16),
                  4 | (255 << 8) | cv::FLOODFILL_FIXED_RANGE);
    cv::findContours(mask.clone(), contours, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
  }
  int filled(const cv::Rect& outside = {}) const {
    cv::Mat full = mask == 255;
    if (outside.area() > 0) full(outside).setTo(0);
    return cv::countNonZero(full);
  }
};

}  // namespace

// Dots more than 20 pixels apart stay specks: the whole fill is open.
TEST(MeasureOpenArea, SparseSpecksLeaveEverythingOpen) {
  const Dotted sparse(30);
  EXPECT_EQ(measureOpenArea(sparse.mask, sparse.contours), sparse.filled());
}

// Dots 10 pixels apart bridge into one mesh: the rectangle they span is not open.
TEST(MeasureOpenArea, DenseSpecksCloseTheirMesh) {
  const Dotted dense(10);
  EXPECT_EQ(measureOpenArea(dense.mask, dense.contours), dense.filled(cv::Rect(20, 20, 61, 161)));
}
