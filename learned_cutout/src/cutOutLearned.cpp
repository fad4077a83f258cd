/*
 * Runs the whole cut-out: the photo becomes BGR, networkMask gives a coarse mask, guidedUpsample
 * brings it to photo size, and the thresholded alpha decides found and box. Each stage that gives
 * nothing ends the run with found still false.
 */
#include <cmath>
#include <exception>

#include <opencv2/imgproc.hpp>

#include "learned_cutout.h"

namespace photoline::learned_cutout {

LearnedCutout cutOutLearned(const LearnedModel& model, const cv::Mat& photo, const LearnedOptions& options) {
  LearnedCutout cut;
  try {
    const cv::Mat bgr = toBgr(photo);
    if (bgr.empty()) {
      cut.reason = "not an 8-bit photo with 1, 3 or 4 channels";
      return cut;
    }
    cut.mask = networkMask(model, bgr, &cut.reason);
    if (cut.mask.empty()) return cut;
    const cv::Mat soft = guidedUpsample(bgr, cut.mask, options.upsample);
    if (soft.empty()) {
      cut.reason = "the mask could not be brought to the photo's size";
      return cut;
    }
    soft.convertTo(cut.alpha, CV_8U, 255.0);
    // Alpha is whole numbers, so the level rounds up: a threshold of 0.5 gives 127.5, hence 128.
    const double level = std::ceil(options.threshold * 255.0);
    cv::Mat product = cut.alpha >= level;
    const double share = static_cast<double>(cv::countNonZero(product)) / product.total();
    // The test for 0 matters when minArea is 0, where an empty product would otherwise pass.
    if (share < options.minArea || share == 0) {
      cut.reason = "the network saw no product";
      cut.alpha.setTo(0);
      return cut;
    }
    cut.box = cv::boundingRect(product);
    cut.found = true;
    return cut;
  } catch (const std::exception& e) {
    // Starting afresh drops any mask or alpha filled before the throw.
    cut = LearnedCutout();
    cut.reason = std::string("the cut-out failed: ") + e.what();
    return cut;
  }
}

}  // namespace photoline::learned_cutout
