/*
 * Runs cutOutStudio and composeOnWhite on pictures drawn in code and compares the results with a
 * mask of where the product was painted. drawShot lays down the backdrop, calls a Draw function
 * that paints the product on the float canvas and its shape in the truth mask, then adds grain and
 * rounds to 8 bits. The truth holds only while both paintings use the same geometry. The random
 * generators have fixed seeds, so the pictures repeat from run to run, and the masks are mostly
 * judged by overlap limits instead of pixel equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "StudioLift/StudioLift.h"

namespace photoline::studio_cutout {
namespace {

// A studio shot drawn in code: a backdrop with a vignette and a gentle
// gradient, an optional soft shadow, a product, grain.
struct Shot {
  cv::Mat photo;  // CV_8UC3
  cv::Mat truth;  // CV_8UC1, 255 on the product
};

using Draw = std::function<void(cv::Mat& canvas, cv::Mat& truth)>;

// The order matters: the shadow comes before the product so that the product covers it, and grain
// comes last so that it lies on both. Rounding waits until the end.
Shot drawShot(cv::Scalar backdrop, const Draw& product, bool shadow = false, double grain = 2.0,
              cv::Size size = {900, 700}) {
  cv::Mat f(size, CV_32FC3);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const double u = 2.0 * x / size.width - 1, v = 2.0 * y / size.height - 1;
      // u and v run from -1 to 1, so the centre keeps its full level while the top left corner
      // gets 0.88 * 0.97 = 0.854 of it: a backdrop of 252 falls to about 215 there.
      const double k = (1 - 0.06 * (u * u + v * v)) * (1 + 0.03 * u);
      f.at<cv::Vec3f>(y, x) = cv::Vec3f(float(backdrop[0] * k), float(backdrop[1] * k), float(backdrop[2] * k));
    }
  if (shadow) {
    cv::Mat s(size, CV_32F, cv::Scalar(0));
    cv::ellipse(s, {size.width / 2, size.height * 3 / 4}, {size.width / 5, size.height / 30}, 0, 0, 360, 1.0, cv::FILLED);
    cv::GaussianBlur(s, s, cv::Size(0, 0), size.width / 90.0);
    // The blurred ellipse is scaled by 1.5 and capped at 1: wherever it reaches 2/3 the light
    // drops by the full 35%, which leaves a flat dark core inside a soft rim.
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) f.at<cv::Vec3f>(y, x) *= 1 - 0.35f * std::min(1.0f, 1.5f * s.at<float>(y, x));
  }
  Shot shot;
  shot.truth = cv::Mat::zeros(size, CV_8U);
  product(f, shot.truth);
  cv::Mat noise(size, CV_32FC3);
  cv::RNG(11).fill(noise, cv::RNG::NORMAL, 0, grain);
  f += noise;
  f.convertTo(shot.photo, CV_8UC3);
  return shot;
}

// A mug standing on the shadow's line: a body and a handle with a gap.
Draw mug(cv::Scalar colour) {
  // The colour is captured by value because the returned function outlives this call. One loop
  // paints canvas and truth, and LINE_8 avoids blended outline pixels, so the two shapes agree to
  // the pixel.
  return [colour](cv::Mat& canvas, cv::Mat& truth) {
    for (cv::Mat* m : {&canvas, &truth}) {
      const cv::Scalar c = m == &truth ? cv::Scalar(255) : colour;
      cv::rectangle(*m, cv::Rect(330, 220, 220, 305), c, cv::FILLED, cv::LINE_8);
      cv::ellipse(*m, {550, 370}, {70, 80}, 0, -90, 90, c, 24, cv::LINE_8);
    }
  };
}

double iou(const cv::Mat& alpha, const cv::Mat& truth) {
  // Partly covered pixels count from 128 up. The divisor is at least 1, so two empty masks score 0
  // instead of dividing by zero.
  const cv::Mat a = alpha >= 128, t = truth >= 128;
  return static_cast<double>(cv::countNonZero(a & t)) / std::max(1, cv::countNonZero(a | t));
}

struct BackdropCase {
  const char* name;
  cv::Scalar backdrop;
  cv::Scalar product;
};

TEST(StudioCutout, ProductOutOfEveryKindOfBackdrop) {
  const BackdropCase cases[] = {
      {"white", {252, 252, 252}, {40, 90, 200}},       {"near white", {238, 240, 241}, {120, 60, 30}},
      {"light grey", {212, 212, 212}, {30, 30, 30}},   {"black", {20, 20, 20}, {60, 170, 230}},
      {"coloured paper", {190, 140, 90}, {40, 40, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Shot shot = drawShot(c.backdrop, mug(c.product), true);
    const StudioCutout cut = cutOutStudio(shot.photo);
    ASSERT_TRUE(cut.found) << cut.reason;
    EXPECT_TRUE(cut.reason.empty());
    EXPECT_FALSE(cut.touchesEdge);
    EXPECT_GE(iou(cut.alpha, shot.truth), 0.97);
    EXPECT_GT(cut.quality, 0.9);
    // Element (5, 5) of this view is x 565, y 365: right of the body, which ends at x 549, and
    // inside the handle's inner rim near x 608.
    EXPECT_EQ(cut.alpha(cv::Rect(560, 360, 10, 10)).at<uchar>(5, 5), 0) << "the handle's gap is backdrop";
    EXPECT_EQ(cut.alpha.at<uchar>(370, 440), 255);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(cut.backdrop[ch], c.backdrop[ch], 0.07 * c.backdrop[ch] + 3);
    const cv::Rect truthBox = cv::boundingRect(shot.truth);
    EXPECT_LE(std::abs(cut.box.x - truthBox.x) + std::abs(cut.box.br().x - truthBox.br().x), 4);
    EXPECT_LE(std::abs(cut.box.y - truthBox.y) + std::abs(cut.box.br().y - truthBox.br().y), 4);
  }
}

TEST(StudioCutout, WhiteProductsAndGlassStayWhole) {
  struct Case {
    const char* name;
    Draw draw;
  } cases[] = {
      {"white bottle on white",
       [](cv::Mat& canvas, cv::Mat& truth) {
         for (cv::Mat* m : {&canvas, &truth}) {
           const bool t = m == &truth;
           cv::rectangle(*m, cv::Rect(380, 250, 140, 280), t ? cv::Scalar(255) : cv::Scalar(236, 237, 238), cv::FILLED);
           cv::rectangle(*m, cv::Rect(420, 190, 60, 60), t ? cv::Scalar(255) : cv::Scalar(236, 237, 238), cv::FILLED);
         }
       }},
      {"clear glass",
       [](cv::Mat& canvas, cv::Mat& truth) {
         cv::circle(truth, {450, 330}, 150, 255, cv::FILLED);
         cv::Mat inside = cv::Mat::zeros(canvas.size(), CV_8U);
         cv::circle(inside, {450, 330}, 150, 255, cv::FILLED);
         // The pixel is read before the fill, so the whole disc gets one flat level, about 250 *
         // 0.94 = 235, while the backdrop round it still follows the vignette.
         canvas.setTo(canvas.at<cv::Vec3f>(330, 450) * 0.94, inside);  // a faint grey-blue of its own
         cv::circle(canvas, {450, 330}, 150, cv::Scalar(150, 140, 130), 3, cv::LINE_AA);
         cv::ellipse(canvas, {450, 330}, {100, 100}, 0, 200, 250, cv::Scalar(255, 255, 255), 8, cv::LINE_AA);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Shot shot = drawShot({250, 250, 250}, c.draw);
    const StudioCutout cut = cutOutStudio(shot.photo);
    ASSERT_TRUE(cut.found) << cut.reason;
    EXPECT_GE(iou(cut.alpha, shot.truth), 0.95);
  }
}

TEST(StudioCutout, ContactShadowFoundAndKeptOnlyWhenAsked) {
  const Shot shot = drawShot({245, 245, 245}, mug({40, 90, 200}), true);
  const cv::Point underSide(450, 536);  // in the shadow, below the mug
  const StudioCutout dropped = cutOutStudio(shot.photo);
  ASSERT_TRUE(dropped.found);
  // at() takes a cv::Point as x, y but two integers as row, column: underSide is row 536, twelve
  // rows below the mug's last one, while (370, 440) further down lies inside the body.
  EXPECT_EQ(dropped.alpha.at<uchar>(underSide), 0);
  EXPECT_EQ(dropped.shadow.at<uchar>(underSide), 255);
  EXPECT_TRUE(dropped.shade.empty());
  const cv::Mat plain = composeOnWhite(shot.photo, dropped);
  EXPECT_EQ(plain.at<cv::Vec3b>(underSide), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(plain.at<cv::Vec3b>(10, 10), cv::Vec3b(255, 255, 255));

  StudioOptions keep;
  keep.keepShadow = true;
  const StudioCutout kept = cutOutStudio(shot.photo, keep);
  EXPECT_EQ(cv::countNonZero(kept.alpha != dropped.alpha), 0) << "the product's alpha does not depend on the option";
  const cv::Mat shaded = composeOnWhite(shot.photo, kept);
  EXPECT_LT(shaded.at<cv::Vec3b>(underSide)[1], 235);
  EXPECT_EQ(shaded.at<cv::Vec3b>(10, 10), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(shaded.at<cv::Vec3b>(370, 440), shot.photo.at<cv::Vec3b>(370, 440));
}

TEST(StudioCutout, ThinPartsStay) {
  const Shot shot = drawShot({248, 248, 248}, [](cv::Mat& canvas, cv::Mat& truth) {
    for (int i = 0; i < 9; ++i) {
      const cv::Point from(450, 420), to(330 + 30 * i, 160 + (i % 3) * 20);
      cv::line(canvas, from, to, cv::Scalar(40, 40, 45), 2, cv::LINE_8);
      cv::line(truth, from, to, 255, 2, cv::LINE_8);
    }
    cv::rectangle(canvas, cv::Rect(435, 420, 30, 120), cv::Scalar(60, 110, 160), cv::FILLED);
    cv::rectangle(truth, cv::Rect(435, 420, 30, 120), 255, cv::FILLED);
  });
  const StudioCutout cut = cutOutStudio(shot.photo);
  ASSERT_TRUE(cut.found);
  // The view stops at row 399, above the solid block that starts at row 420, so the block cannot
  // hide lost bristles in the share counted next.
  const cv::Mat bristles = shot.truth(cv::Rect(300, 150, 300, 250));
  const double kept = cv::countNonZero(bristles & (cut.alpha(cv::Rect(300, 150, 300, 250)) >= 128));
  EXPECT_GE(kept / cv::countNonZero(bristles), 0.9);
  // The limit is lower than for solid products because outlines weigh heavily here: a two-pixel
  // line kept one pixel too wide on each side has twice its area and scores 0.5 by itself.
  EXPECT_GE(iou(cut.alpha, shot.truth), 0.8);
}

// What a plain backdrop model misses: a dark shadow with a crisp rim, a face
// that departs by a couple of levels without an outline, the gaps of a dense
// fan of bristles, the banding of a smooth paper gradient after JPEG.
TEST(StudioCutout, HardStudioCases) {
  const auto upperAndSole = [](cv::Mat& canvas, cv::Mat& truth) {
    cv::rectangle(canvas, cv::Rect(300, 300, 300, 120), cv::Scalar(200, 80, 40), cv::FILLED, cv::LINE_AA);
    // The sole follows the backdrop's light, a touch darker and warmer.
    cv::Mat sole = canvas(cv::Rect(290, 420, 320, 40));
    // sole is a view of the same size and type as the expression, so the assignment writes into
    // the canvas itself. A level of 248 becomes about 241 in blue, 244 in green and 246 in red.
    sole = sole * 0.985 + cv::Scalar(-3, 0, 2);
    cv::rectangle(truth, cv::Rect(300, 300, 300, 120), 255, cv::FILLED, cv::LINE_AA);
    cv::rectangle(truth, cv::Rect(290, 420, 320, 40), 255, cv::FILLED, cv::LINE_AA);
  };
  struct Case {
    const char* name;
    cv::Scalar backdrop;
    Draw draw;
    int jpeg;  // quality, 0 for none
    double least;
  } cases[] = {
      {"a dark shadow with a crisp rim under a narrow product", {245, 245, 245},
       [](cv::Mat& canvas, cv::Mat& truth) {
         cv::Mat s(canvas.size(), CV_32F, cv::Scalar(0));
         cv::ellipse(s, {450, 540}, {130, 18}, 0, 0, 360, 1.0, cv::FILLED);
         cv::GaussianBlur(s, s, cv::Size(0, 0), 3);
         for (int y = 0; y < canvas.rows; ++y)
           for (int x = 0; x < canvas.cols; ++x) canvas.at<cv::Vec3f>(y, x) *= 1 - 0.45f * s.at<float>(y, x);
         cv::rectangle(canvas, cv::Rect(425, 250, 50, 290), cv::Scalar(50, 110, 170), cv::FILLED);
         cv::rectangle(truth, cv::Rect(425, 250, 50, 290), 255, cv::FILLED);
       },
       0, 0.95},
      {"a white sole a couple of levels off the backdrop, without an outline", {248, 248, 248}, upperAndSole, 0, 0.95},
      {"a dense fan of bristles on paper", {150, 170, 200},
       [](cv::Mat& canvas, cv::Mat& truth) {
         cv::RNG rng(5);
         for (int i = 0; i < 70; ++i) {
           // Rows grow downwards, so -pi/2 points up, and 0.5 radians spreads the fan about 29
           // degrees to either side. Each line's end points are computed once and serve both
           // canvas and truth.
           const double a = -CV_PI / 2 + rng.uniform(-0.5, 0.5);
           const cv::Point from(450 + rng.uniform(-10, 10), 420);
           const cv::Point to(from.x + static_cast<int>(220 * std::cos(a)), from.y + static_cast<int>(220 * std::sin(a)));
           cv::line(canvas, from, to, cv::Scalar(40, 40, 45), 2, cv::LINE_8);
           cv::line(truth, from, to, 255, 2, cv::LINE_8);
         }
         cv::rectangle(canvas, cv::Rect(430, 420, 40, 140), cv::Scalar(60, 110, 160), cv::FILLED);
         cv::rectangle(truth, cv::Rect(430, 420, 40, 140), 255, cv::FILLED);
       },
       0, 0.9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shot shot = drawShot(c.backdrop, c.draw, false, 1.5);
    if (c.jpeg) {
      std::vector<uchar> bytes;
      cv::imencode(".jpg", shot.photo, bytes, {cv::IMWRITE_JPEG_QUALITY, c.jpeg});
      shot.photo = cv::imdecode(bytes, cv::IMREAD_COLOR);
    }
    const StudioCutout cut = cutOutStudio(shot.photo);
    ASSERT_TRUE(cut.found) << cut.reason;
    EXPECT_GE(iou(cut.alpha, shot.truth), c.least);
  }

  // A smooth paper gradient, banded by 8 bits and JPEG: no seam of it is product.
  Shot paper = drawShot({120, 150, 190}, mug({40, 40, 40}), false, 0.2, {1200, 900});
  // Darkens the backdrop after it was rounded to 8 bits, by a factor down to 0.82 at the far
  // corner, where a level of 190 would become about 156. The truth mask keeps the product's pixels
  // out of it.
  for (int y = 0; y < paper.photo.rows; ++y)
    for (int x = 0; x < paper.photo.cols; ++x) {
      const double k = 1.0 - 0.12 * x / paper.photo.cols - 0.06 * y / paper.photo.rows;
      cv::Vec3b& p = paper.photo.at<cv::Vec3b>(y, x);
      if (!paper.truth.at<uchar>(y, x))
        for (int ch = 0; ch < 3; ++ch) p[ch] = cv::saturate_cast<uchar>(p[ch] * k);
    }
  std::vector<uchar> bytes;
  cv::imencode(".jpg", paper.photo, bytes, {cv::IMWRITE_JPEG_QUALITY, 80});
  paper.photo = cv::imdecode(bytes, cv::IMREAD_COLOR);
  const StudioCutout cut = cutOutStudio(paper.photo);
  ASSERT_TRUE(cut.found) << cut.reason;
  cv::Mat far;
  // A 41-pixel square reaches 20 pixels past the product on each side. Only alpha beyond that
  // margin is judged, so small errors along the mug's outline do not fail this check.
  cv::dilate(paper.truth, far, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(41, 41)));
  EXPECT_EQ(cv::countNonZero((cut.alpha >= 128) & ~far), 0);
}

TEST(StudioCutout, NoProductOrACropOfABiggerScene) {
  const Shot plain = drawShot({240, 240, 240}, [](cv::Mat&, cv::Mat&) {});
  const StudioCutout empty = cutOutStudio(plain.photo);
  EXPECT_FALSE(empty.found);
  EXPECT_EQ(empty.reason, "no product departs from the backdrop");
  EXPECT_GT(empty.quality, 0.9);
  EXPECT_EQ(empty.alpha.size(), plain.photo.size());
  // countNonZero takes a single channel, so reshape(1) lays the three channels side by side; one
  // sample other than 255 is enough to fail.
  EXPECT_EQ(cv::countNonZero(composeOnWhite(plain.photo, empty).reshape(1) != 255), 0);

  cv::Mat busy(600, 800, CV_8UC3);
  cv::RNG(3).fill(busy, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(busy, busy, cv::Size(0, 0), 3);
  // Blurring pulls the random levels towards the middle; stretching them back to 0..255 restores
  // the strong contrast that keeps this from passing as a backdrop.
  cv::normalize(busy, busy, 0, 255, cv::NORM_MINMAX);
  const StudioCutout wallpaper = cutOutStudio(busy);
  EXPECT_FALSE(wallpaper.found);
  EXPECT_NE(wallpaper.reason.find("not plain"), std::string::npos) << wallpaper.reason;
  EXPECT_LT(wallpaper.quality, 0.35);

  const Shot cropped = drawShot({245, 245, 245}, [](cv::Mat& canvas, cv::Mat& truth) {
    // Rows 300 to 699 include the last row of the picture. Touching the edge is reported by its
    // own flag and must not stop the product from being found.
    cv::rectangle(canvas, cv::Rect(300, 300, 300, 400), cv::Scalar(40, 90, 200), cv::FILLED);
    cv::rectangle(truth, cv::Rect(300, 300, 300, 400), 255, cv::FILLED);
  });
  const StudioCutout crop = cutOutStudio(cropped.photo);
  EXPECT_TRUE(crop.found);
  EXPECT_TRUE(crop.touchesEdge);
}

TEST(StudioCutout, PictureLayouts) {
  const Shot shot = drawShot({245, 245, 245}, mug({40, 90, 200}));
  const StudioCutout colour = cutOutStudio(shot.photo);
  cv::Mat bgra;
  cv::cvtColor(shot.photo, bgra, cv::COLOR_BGR2BGRA);
  EXPECT_EQ(cv::countNonZero(cutOutStudio(bgra).alpha != colour.alpha), 0);
  cv::Mat grey;
  cv::cvtColor(shot.photo, grey, cv::COLOR_BGR2GRAY);
  const StudioCutout fromGrey = cutOutStudio(grey);
  EXPECT_TRUE(fromGrey.found);
  EXPECT_EQ(composeOnWhite(grey, fromGrey).type(), CV_8UC3);

  cv::Mat deep;
  // 255 * 257 = 65535, so the 16-bit copy shows the same picture over its full range, and only its
  // depth sets it apart from the photo that works.
  shot.photo.convertTo(deep, CV_16UC3, 257);
  for (const cv::Mat& bad : {cv::Mat(), deep, cv::Mat(cv::Size(10, 10), CV_8UC3, cv::Scalar::all(255))}) {
    const StudioCutout cut = cutOutStudio(bad);
    EXPECT_FALSE(cut.found);
    EXPECT_FALSE(cut.reason.empty());
  }
  EXPECT_TRUE(composeOnWhite(deep, colour).empty());
}

}  // namespace
}  // namespace photoline::studio_cutout
