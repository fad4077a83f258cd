#include "StudioLift/StudioLift.h"

#include <exception>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

StudioCutout cutOutStudio(const cv::Mat& image, const StudioOptions& options) {
  StudioCutout out;
  try {
    const cv::Mat bgr = toBgr(image);
    if (bgr.empty()) {
      out.reason = "not an 8-bit picture";
      return out;
    }
    out.alpha = cv::Mat::zeros(bgr.size(), CV_8UC1);
    out.shadow = cv::Mat::zeros(bgr.size(), CV_8UC1);
    out.reason = "no product found";
  } catch (const std::exception& e) {
    out = StudioCutout();
    out.reason = e.what();
  }
  return out;
}

}  // namespace photoline::studio_cutout
