/*
 * Finds one box around the strong edges of a grey image by thickening and merging them, then
 * scanning for their extreme rows and columns. The box is then widened on each side without
 * leaving the image. An image where no edge survives the clean-up gives found = false.
 */
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bag_alignment.h"

namespace photoline::bag_alignment {
namespace {

constexpr double kCannyLow = 30;
constexpr double kCannyHigh = 60;
constexpr int kContourThickness = 3;
constexpr int kCloseSize = 7;   // dilation, to join the edges
constexpr int kOpenSize = 11;   // erosion, to drop thin strokes
constexpr int kEnlargement = 5;

}  // namespace

Box findEdgeBox(const cv::Mat& grey) {
  cv::Mat edges;
  cv::Canny(grey, edges, kCannyLow, kCannyHigh, 3, false);
  std::vector<std::vector<cv::Point>> contours;
  std::vector<cv::Vec4i> hierarchy;
  cv::findContours(edges, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
  for (int i = 0; i < static_cast<int>(contours.size()); ++i)
    cv::drawContours(edges, contours, i, cv::Scalar(255), kContourThickness, cv::LINE_8, hierarchy, 0);
  cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kCloseSize, kCloseSize)));
  // Erosion takes more than the dilation added: a lone straight line is 3 pixels wide as drawn, 9
  // after dilation, and vanishes here, so only edges close enough to merge survive.
  cv::erode(edges, edges, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kOpenSize, kOpenSize)));

  const int rows = edges.rows;
  const int cols = edges.cols;
  int top = -1, bottom = -1, left = cols, right = -1;
  for (int r = 0; r < rows; ++r) {
    const uchar* px = edges.ptr<uchar>(r);
    for (int c = 0; c < cols; ++c) {
      if (px[c] != 255) continue;
      if (top < 0) top = r;
      bottom = r;
      if (c < left) left = c;
      if (c > right) right = c;
    }
  }
  Box box;
  if (top < 0) {
    box.found = false;  // a flat picture: no edge at all
    return box;
  }
  // Width and height are last minus first, so x + width is the last edge column itself and a
  // single pixel gives 0.
  box.x = left;
  box.width = right - left;
  box.y = top;
  box.height = bottom - top;

  // Moving x left widens the box equally, keeping its right side in place: left = 3 gives x = 2
  // and width + 1.
  if (left > kEnlargement) {
    box.x = left - kEnlargement;
    box.width += kEnlargement;
  } else {
    box.x = left - left / 2;
    box.width += left / 2;
  }
  if (top > kEnlargement) {
    box.y = top - kEnlargement;
    box.height += kEnlargement;
  } else {
    box.y = top - top / 2;
    box.height += top / 2;
  }
  // Grow toward the bottom and right by 5, or by half of what is left when that is too close.
  if (box.height < rows - box.y - kEnlargement)
    box.height += kEnlargement;
  else
    box.height += (rows - box.height - box.y) / 2;
  if (box.width < cols - box.x - kEnlargement)
    box.width += kEnlargement;
  else
    box.width += (cols - box.width - box.x) / 2;
  return box;
}

}  // namespace photoline::bag_alignment
