/*
 * Gets a product mask from SceneLift and measures how far two masks agree. The photo travels
 * through the disk: it is written to a scratch folder, SceneLift is given that path and folder,
 * and the first usable result is read back. An empty mask means no result qualified.
 */
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "SceneLift/SceneLift.h"
#include "studio_calibration.h"

namespace photoline::studio_calibration {

namespace fs = std::filesystem;

double maskIoU(const cv::Mat& a, const cv::Mat& b) {
  const cv::Mat ma = a >= 128, mb = b >= 128;
  const double inter = cv::countNonZero(ma & mb), uni = cv::countNonZero(ma | mb);
  // Two blank masks agree fully and score 1, which also avoids 0 / 0.
  return uni > 0 ? inter / uni : 1.0;
}

cv::Mat classicMask(const cv::Mat& photo, const std::string& scratch) {
  fs::create_directories(scratch);
  const std::string source = scratch + "/shot.png";
  cv::imwrite(source, photo);
  std::wstring wsource(source.begin(), source.end()), wfolder(scratch.begin(), scratch.end());
  SceneLift(wsource.data(), wfolder.data(), 0, 0);
  for (int v = 1; v <= 4; ++v) {
    const cv::Mat result = cv::imread(scratch + "/result" + std::to_string(v) + "_shot.png", cv::IMREAD_COLOR);
    if (result.empty() || result.size() != photo.size()) continue;
    std::vector<cv::Mat> ch;
    cv::split(result, ch);
    // The lowest channel decides, so (255, 255, 200) counts as product.
    cv::Mat low = cv::min(cv::min(ch[0], ch[1]), ch[2]);
    cv::Mat mask = low <= 240;
    if (cv::countNonZero(mask) * 10000 < static_cast<int>(mask.total())) continue;  // blank, as prepare sees it
    return mask;
  }
  return cv::Mat();
}

}  // namespace photoline::studio_calibration
