/*
 * Turns a photo into the 1 x 3 x height x width float blob a recipe's network reads, via toBgr, a
 * resize and per-plane normalisation. An unusable photo, a size below 1 or an exception gives an
 * empty Mat.
 */
#include <exception>

#include <opencv2/imgproc.hpp>

#include "learned_cutout.h"

namespace photoline::learned_cutout {

cv::Mat networkInput(const ModelRecipe& recipe, const cv::Mat& photo) {
  try {
    const cv::Mat bgr = toBgr(photo);
    if (bgr.empty() || recipe.width < 1 || recipe.height < 1) return cv::Mat();
    const cv::Size size(recipe.width, recipe.height);
    const bool shrinks = bgr.cols * bgr.rows > size.area();
    cv::Mat resized;
    cv::resize(bgr, resized, size, 0, 0, shrinks ? cv::INTER_AREA : cv::INTER_LINEAR);
    const int dims[] = {1, 3, size.height, size.width};
    cv::Mat blob(4, dims, CV_32F);
    for (int plane = 0; plane < 3; ++plane) {
      const int channel = recipe.rgb ? 2 - plane : plane;  // BGR source
      // Folds (value / 255 - mean) / deviation into one multiply and add: with mean 0.485 and
      // deviation 0.229, 255 becomes 4.367 - 2.118 = 2.249.
      const float scale = static_cast<float>(1.0 / (255.0 * recipe.deviation[plane]));
      const float shift = static_cast<float>(-recipe.mean[plane] / recipe.deviation[plane]);
      float* out = blob.ptr<float>(0, plane);
      for (int y = 0; y < size.height; ++y) {
        const cv::Vec3b* row = resized.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size.width; ++x) *out++ = row[x][channel] * scale + shift;
      }
    }
    return blob;
  } catch (const std::exception&) {
    return cv::Mat();
  }
}

}  // namespace photoline::learned_cutout
