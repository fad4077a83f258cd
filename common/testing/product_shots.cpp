/*
 * Draws a bag on a plain background, deriving all positions from the frame size and the fill
 * share. Later shapes cover earlier ones, so the order of the calls matters: the body hides
 * whatever part of the handle falls inside it.
 */
#include "product_shots.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace photoline::testkit {

cv::Mat drawProductShot(const ProductShot& shot) {
  cv::Mat img(shot.height, shot.width, CV_8UC3, shot.background);
  const int bagW = static_cast<int>(shot.width * shot.fill);
  // The default 2000 x 1600 shot gives bagW 1800 and bagH min(1120, 1350) = 1120, so x0 is 100, y0
  // is 240 + 140 = 380 and s is 9.
  const int bagH = std::min(shot.height * 7 / 10, bagW * 3 / 4);
  const int x0 = (shot.width - bagW) / 2, y0 = (shot.height - bagH) / 2 + bagH / 8;
  const int s = std::max(1, bagW / 200);  // line width scale
  const cv::Rect body(x0, y0, bagW, bagH - bagH / 8);
  // Handle above the body, the body, a flap, stitching and a clasp.
  cv::ellipse(img, {x0 + bagW / 2, y0}, {bagW / 4, bagH / 8}, 0, 180, 360, cv::Scalar(30, 50, 90), 6 * s);
  cv::rectangle(img, body, cv::Scalar(40, 70, 140), cv::FILLED);
  cv::rectangle(img, {x0, y0, bagW, body.height / 3}, cv::Scalar(30, 55, 115), cv::FILLED);
  for (int i = 0; i < 40; ++i) {
    // Multiplying before dividing spreads the rounding over the row instead of adding it up at the
    // right end.
    const int x = x0 + 2 * s + i * (bagW - 4 * s) / 40;
    cv::line(img, {x, y0 + 3 * s}, {x + bagW / 80, y0 + 3 * s}, cv::Scalar(200, 220, 240), s);
    cv::line(img, {x, body.br().y - 3 * s}, {x + bagW / 80, body.br().y - 3 * s}, cv::Scalar(200, 220, 240), s);
  }
  cv::circle(img, {x0 + bagW / 2, y0 + body.height / 3}, 8 * s, cv::Scalar(60, 190, 220), cv::FILLED);
  cv::circle(img, {x0 + bagW / 2, y0 + body.height / 3}, 8 * s, cv::Scalar(20, 30, 40), s);
  if (shot.framed) {
    const int inset = shot.width / 40;
    cv::rectangle(img, {inset, inset}, {shot.width - 1 - inset, shot.height - 1 - inset}, cv::Scalar(40, 40, 40), 3 * s);
  }
  return img;
}

}  // namespace photoline::testkit
