// Thumbnails with the suite's own downsampler, so the report shows what the
// line's own resampling gives.
#include <algorithm>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Downsizer/Downsizer.h"
#include "common/paths.h"
#include "common/decode_worker.h"
#include "common/replace_file.h"
#include "report.h"

namespace photoline::report {

Thumbnail makeThumbnail(const std::string& source, const std::string& outFile, int side) {
  Thumbnail t;
  const cv::Mat image = readImageIsolated(source, cv::IMREAD_COLOR);  // in a worker: a crash costs this thumbnail
  if (image.empty()) return t;
  t.width = image.cols;
  t.height = image.rows;
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  double lowest = 0;
  cv::minMaxLoc(grey, &lowest);
  t.blank = lowest >= 250;
  if (std::max(image.cols, image.rows) <= side) {
    t.ok = replaceImageFile(outFile, image);  // whole, beside and renamed, as the downsampler writes
    return t;
  }
  std::wstring wide = widenPath(outFile);
  t.ok = Downsizer(image, wide.data(), side, zkResamplingArea) == 1;
  return t;
}

}  // namespace photoline::report
