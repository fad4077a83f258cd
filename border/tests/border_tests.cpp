#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "border.h"
#include "FrameSense/FrameSense.h"
#include "test_support.h"

using namespace photoline::border;

namespace {

bool border(const cv::Mat& image) {
  bool found = false;
  EXPECT_EQ(isBorder(image, found), 0);
  return found;
}

cv::Mat canvas(int w, int h) { return cv::Mat(h, w, CV_8UC3, cv::Scalar(235, 235, 235)); }

cv::Mat outlined(cv::Mat m, const std::vector<cv::Point>& polygon) {
  cv::polylines(m, polygon, true, cv::Scalar(30, 30, 30), 2, cv::LINE_8);
  return m;
}

cv::Mat framed(int w, int h, int insetX, int insetY) {
  return outlined(canvas(w, h), {{insetX, insetY}, {w - 1 - insetX, insetY}, {w - 1 - insetX, h - 1 - insetY}, {insetX, h - 1 - insetY}});
}

cv::Mat sample(const char* name) {
  cv::Mat m = cv::imread(photoline::testkit::samplePath(name), cv::IMREAD_COLOR);
  EXPECT_FALSE(m.empty()) << name;
  return m;
}

std::vector<cv::Point> square(cv::Point centre, int side) {
  const int x = centre.x - side / 2, y = centre.y - side / 2;
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

}  // namespace

TEST(FrameSense, DrawnOutlines) {
  cv::Mat fourChannels;
  cv::cvtColor(framed(400, 300, 16, 12), fourChannels, cv::COLOR_BGR2BGRA);
  struct Case {
    const char* what;
    cv::Mat image;
    bool found;
  };
  const Case cases[] = {
      {"thin frame inset 4 %", framed(400, 300, 16, 12), true},
      {"the same on four channels", fourChannels, true},
      {"frame inset 10 %", framed(400, 300, 40, 30), true},
      {"frame inset 20 % covers too little", framed(400, 300, 80, 60), false},
      // Large enough that every outline of a frame on the boundary covers 98.01 % or more.
      {"frame hugging the edge", framed(2000, 1500, 0, 0), false},
      {"frame a few pixels in from the edge", framed(2000, 1500, 2, 2), false},
      // A wide centred trapezoid: large, convex and centred, but 70 degree corners.
      {"trapezoid", outlined(canvas(800, 160), {{60, 10}, {740, 10}, {790, 150}, {10, 150}}), false},
      {"rectangle of the trapezoid's size", outlined(canvas(800, 160), {{35, 10}, {765, 10}, {765, 150}, {35, 150}}), true},
      // Right size and angles, but the nearest corner is 1.35 times nearer the centre than the farthest.
      {"off-centre rectangle", outlined(canvas(400, 300), {{56, 41}, {396, 41}, {396, 296}, {56, 296}}), false},
      // Eight vertices: no corner test.
      {"octagon", outlined(canvas(400, 300), {{60, 15}, {340, 15}, {380, 55}, {380, 245}, {340, 285}, {60, 285}, {20, 245}, {20, 55}}), true},
      {"plain image", canvas(400, 300), false},
  };
  for (const auto& c : cases) EXPECT_EQ(border(c.image), c.found) << c.what;
}

TEST(FrameSense, RealPhotoWithAndWithoutAFrame) {
  const cv::Mat photo = sample("smarties.png");
  EXPECT_FALSE(border(photo));
  const int ix = photo.cols / 25, iy = photo.rows / 25;
  EXPECT_TRUE(border(outlined(photo.clone(), {{ix, iy}, {photo.cols - ix, iy}, {photo.cols - ix, photo.rows - iy}, {ix, photo.rows - iy}})));
}

TEST(FrameSense, OpenCvErrorsLeaveFoundAlone) {
  for (const cv::Mat& bad : {cv::Mat(), cv::Mat(300, 400, CV_8UC1, cv::Scalar(0))}) {
    bool found = true;
    EXPECT_THROW(isBorder(bad, found), cv::Exception);
    EXPECT_TRUE(found);
  }
  bool found = true;
  EXPECT_EQ(isBorder(canvas(40, 30), found), 0);
  EXPECT_FALSE(found);  // written on every call that returns
}

TEST(FrameSenseOutline, AreaLimitsAreStrict) {
  // 1000 x 1000: larger than 625000 and smaller than 990 x 990 = 980100.
  const cv::Size image(1000, 1000);
  const cv::Point centre(500, 500);
  struct Case {
    int side;
    bool border;
  };
  const Case cases[] = {{790, false}, {791, true}, {989, true}, {990, false}, {1000, false}};
  for (const auto& c : cases) EXPECT_EQ(isBorderOutline(square(centre, c.side), image), c.border) << c.side;
  // Concave: a notch in the top edge.
  EXPECT_FALSE(isBorderOutline({{100, 100}, {500, 100}, {500, 300}, {520, 100}, {900, 100}, {900, 900}, {100, 900}}, image));
}

TEST(FrameSenseOutline, CentringAndCorners) {
  const cv::Point centre(100, 100);
  // Distances 100 and 116: just centred; 100 and 117: not. A vertex on the centre never is.
  EXPECT_TRUE(isCentredOutline({{200, 100}, {100, 216}, {0, 100}, {100, 0}}, centre));
  EXPECT_FALSE(isCentredOutline({{200, 100}, {100, 217}, {0, 100}, {100, 0}}, centre));
  EXPECT_FALSE(isCentredOutline({{100, 100}, {200, 100}}, centre));

  EXPECT_NEAR(largestCornerCosine(square(centre, 50)), 0, 1e-9);
  // Only vertices 1 to 3 are measured: the sharpest corner here is vertex 0
  // (cosine 0.55; the others 0.40, 0.25, 0.40) ...
  const std::vector<cv::Point> quad{{0, 0}, {100, 30}, {110, 110}, {30, 100}};
  EXPECT_NEAR(largestCornerCosine(quad), 0.404, 1e-3);
  // ... and counts once it is moved to vertex 1.
  EXPECT_NEAR(largestCornerCosine({quad[3], quad[0], quad[1], quad[2]}), 0.550, 1e-3);
}
