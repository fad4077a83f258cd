#pragma once
// The stages of the bag measurement, shared by the export and its tests.
#include <opencv2/core.hpp>

namespace photoline::bag_alignment {

// Most frequent colour of the image's border band.
struct BackgroundEstimate {
  int blue = 0;
  int green = 0;
  int red = 0;
  int status = -1;  // 0: found; -1: no dominant colour (or empty image); -2: unsupported channel count
};

// A background colour in the image's byte order.
struct BgrColor {
  int blue = 255;
  int green = 255;
  int red = 255;
};

// Object or edge box in pixels (found = false: there is none).
struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool found = true;
};

enum class EdgeSide { Top, Bottom, Left, Right };

// 1- and 4-channel 8-bit images to three channels, as the colour estimate sees them;
// 3-channel images are returned as they are (sharing pixels).
cv::Mat toThreeChannels(const cv::Mat& image);

BackgroundEstimate estimateBackgroundColor(const cv::Mat& image);

// Floods the background from the frame and paints it with `colour`, in place.
// Returns the share of the unflooded pixels that lie near the colour (NaN when
// the flood covered everything).
float flattenBackground(cv::Mat& image, const BgrColor& colour);

// 255 where a pixel lies within a tolerance of `colour` (from nearColorRatio), else 0.
cv::Mat maskByColor(const cv::Mat& image, const BgrColor& colour, float nearColorRatio);

// 255 where a pixel lies on the grey-level plane fitted through the edge box, else 0.
cv::Mat maskByLightingPlane(const cv::Mat& image);

Box findEdgeBox(const cv::Mat& grey);

// Background regions smaller than a 150th of the mask become object (0), in place.
void absorbSmallIslands(cv::Mat& mask);

// Box around the object's outline in the cleaned mask, enlarged by `margin`;
// found = false when the outline has no contour.
Box findObjectBox(const cv::Mat& mask, int margin);

// The line (row or column) where the object's edge starts, scanning from one
// side of `box` inward.
int scanObjectEdge(const cv::Mat& image, const BgrColor& colour, const Box& box, EdgeSide side);

}  // namespace photoline::bag_alignment
