// photoline diff: difference picture of two versions of a photo.
#ifdef PHOTOLINE_HAS_libPairCompare
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "cli.h"
#include "commands.h"
#include "libPairCompare/libPairCompare.h"

namespace photoline::cli {
namespace {

// Pixels whose channel differences add up to more than the threshold, with
// the area outside either image standing in as magenta: one pass over the two
// images, as the library compares them (no padded copies).
int countDiffering(cv::Mat first, cv::Mat second, int threshold) {
  if (!make3channels(first) || !make3channels(second)) return 0;
  const int width = std::max(first.cols, second.cols);
  const int height = std::max(first.rows, second.rows);
  static const uchar kMagenta[3] = {255, 0, 255};
  int differing = 0;
  for (int i = 0; i < height; ++i) {
    const uchar* a = i < first.rows ? first.ptr<uchar>(i) : nullptr;
    const uchar* s = i < second.rows ? second.ptr<uchar>(i) : nullptr;
    for (int j = 0; j < width; ++j) {
      const uchar* pa = (a && j < first.cols) ? a + 3 * j : kMagenta;
      const uchar* ps = (s && j < second.cols) ? s + 3 * j : kMagenta;
      const int d = std::abs(pa[0] - ps[0]) + std::abs(pa[1] - ps[1]) + std::abs(pa[2] - ps[2]);
      differing += d > threshold;
    }
  }
  return differing;
}

int runDiff(const Args& args) {
  if (!args.value("threshold")) throw UsageError("--threshold is required");
  const int threshold = args.intValue("threshold", 0, 0, INT_MAX);
  const std::string out = outputPath(args, 2);
  const cv::Mat first = readImage(args.positional[0], cv::IMREAD_UNCHANGED);
  const cv::Mat second = readImage(args.positional[1], cv::IMREAD_UNCHANGED);
  cv::Mat picture;
  const int result = findDifferences(first, second, picture, threshold);
  int differing = 0;
  if (result == 0) {
    writeImage(out, picture);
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
          {{"threshold", true, 't', "T", "a pixel differs when its channel differences add up to more than T; a "
                                         "whole number of 0 or more; required"},
           {"output", true, 'o', "OUT", "the picture to write, instead of the third argument"}},
          2,
          3,
          runDiff,
          {{"result", "integer", "0 painted and written; any other value: the images could not be compared, nothing "
                                 "written"},
           {"width", "integer", "width of the difference picture, pixels (the wider of the two)"},
           {"height", "integer", "height of the difference picture, pixels"},
           {"differing", "integer", "pixels that differ by more than T (the area outside the smaller image "
                                    "compared as magenta)"}},
          "Both images are read as stored.",
          "  $ photoline diff before.png after.png -o diff.png -t 30\n  {\"result\": 0, \"width\": 640, "
          "\"height\": 480, \"differing\": 1312}"};
}

const CommandRegistration kDiffCommand{180, diffCommand};

}  // namespace photoline::cli
#endif  // PHOTOLINE_HAS_libPairCompare
