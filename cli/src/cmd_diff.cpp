// photoline diff: difference picture of two versions of a photo.
#ifdef PHOTOLINE_HAS_libPairCompare
#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "cli.h"
#include "commands.h"
#include "libPairCompare/libPairCompare.h"

namespace photoline::cli {
namespace {

// Pixels whose channel differences add up to more than the threshold, with
// the area outside either image standing in as magenta.
int countDiffering(cv::Mat first, cv::Mat second, int threshold) {
  if (!make3channels(first) || !make3channels(second)) return 0;
  const int width = std::max(first.cols, second.cols);
  const int height = std::max(first.rows, second.rows);
  const cv::Scalar magenta(255, 0, 255);
  auto padded = [&](const cv::Mat& m) {
    cv::Mat out;
    cv::copyMakeBorder(m, out, 0, height - m.rows, 0, width - m.cols, cv::BORDER_CONSTANT, magenta);
    return out;
  };
  cv::Mat d;
  cv::absdiff(padded(first), padded(second), d);
  std::vector<cv::Mat> planes;
  cv::split(d, planes);
  cv::Mat sum;
  cv::add(planes[0], planes[1], sum, cv::noArray(), CV_16U);
  cv::add(sum, planes[2], sum, cv::noArray(), CV_16U);
  return cv::countNonZero(sum > threshold);
}

int runDiff(const Args& args) {
  if (!args.value("threshold")) throw UsageError("--threshold is required");
  const int threshold = args.intValue("threshold", 0);
  const cv::Mat first = readImage(args.positional[0], cv::IMREAD_UNCHANGED);
  const cv::Mat second = readImage(args.positional[1], cv::IMREAD_UNCHANGED);
  cv::Mat picture;
  const int result = findDifferences(first, second, picture, threshold);
  int differing = 0;
  if (result == 0) {
    writeImage(args.positional[2], picture);
    differing = countDiffering(first, second, threshold);
  }
  emit(Json::object()
           .set("result", result)
           .set("width", picture.cols)
           .set("height", picture.rows)
           .set("differing", differing));
  return kExitOk;
}

}  // namespace

Command diffCommand() {
  return {"diff",
          "A B OUT --threshold T",
          "paint where two versions of a photo differ by more than T and write the picture to OUT",
          {{"threshold", true}},
          3,
          3,
          runDiff};
}

}  // namespace photoline::cli
#endif  // PHOTOLINE_HAS_libPairCompare
