// The watermark key: how many features of a known watermark a photo holds.
#include <opencv2/imgcodecs.hpp>

#include "OverlaySpotter/OverlaySpotter.h"
#include "inspect.h"

namespace photoline::inspect {

// Both images are read in colour (a watermark's alpha channel is dropped).
Json watermarkJson(const cv::Mat& photo, const cv::Mat& mark, int method) {
  return Json{{"result", overlaySpotter(photo, mark, static_cast<MATCHING_METHOD>(method))}};
}

namespace {

// Only when the batch names a watermark; otherwise the key is left out.
Json watermarkOnPhoto(Photo& photo, const BatchOptions& options) {
  if (options.watermark.empty()) return Json();
  if (options.mark) return watermarkJson(photo.color(), options.mark->color(), METHOD_AKAZE);
  return watermarkJson(photo.color(), readImage(options.watermark, cv::IMREAD_COLOR), METHOD_AKAZE);
}

BatchCheck watermarkCheck() { return {"watermark", watermarkOnPhoto}; }

}  // namespace

const CheckRegistration kWatermarkCheck{110, watermarkCheck};

}  // namespace photoline::inspect
