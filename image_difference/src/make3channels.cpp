// Bring an image to three channels in place.
#include <opencv2/imgproc.hpp>

#include "libPairCompare/libPairCompare.h"
#include "image_difference.h"

// Chooses by channel count, so three channels of any depth pass unchanged; the other routes fill a
// local matrix and assign it to image only once it is complete.
bool make3channels(cv::Mat& image) {
  if (!photoline::image_difference::hasPixels(image)) return false;
  switch (image.channels()) {
    case 3:
      return true;
    case 1: {
      cv::Mat colour;
      cv::cvtColor(image, colour, cv::COLOR_GRAY2BGR);
      image = colour;
      return true;
    }
    case 4: {
      cv::Mat flat;
      // Refuses depths other than 8-bit, leaving image as it was.
      if (!convert4channels(image, flat)) return false;
      image = flat;
      return true;
    }
    default:
      return false;
  }
}
