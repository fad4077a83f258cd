// photoline diff: difference picture of two versions of a photo.
#include <climits>
#include <exception>
#include <future>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "cli.h"
#include "commands.h"
#include "image_difference.h"
#include "libPairCompare/libPairCompare.h"

namespace photoline::cli {
namespace {

// One image as stored, brought to three channels where it can be: the
// comparison does that too, and on three channels it changes nothing, so the
// work moves onto the thread that decoded the image.
cv::Mat readForComparing(const std::string& path) {
  const cv::Mat image = readImage(path, cv::IMREAD_UNCHANGED);
  cv::Mat three = image;
  return make3channels(three) ? three : image;
}

int runDiff(const Args& args) {
  if (!args.value("threshold")) throw UsageError("--threshold is required");
  const int threshold = args.intValue("threshold", 0, 0, INT_MAX);
  const std::string out = outputPath(args, 2);
  // The two files decode side by side. When both fail, the first one's error
  // is reported, as when they were read in turn.
  auto firstRead = std::async(std::launch::async, readForComparing, args.positional[0]);
  cv::Mat second;
  std::exception_ptr secondError;
  try {
    second = readForComparing(args.positional[1]);
  } catch (...) {
    secondError = std::current_exception();
  }
  const cv::Mat first = firstRead.get();
  if (secondError) std::rethrow_exception(secondError);

  cv::Mat picture;
  long long differing = 0;
  const int result = image_difference::compareImages(first, second, picture, threshold, differing);
  if (result == 0) {
    writeImage(out, picture);
  } else {
    differing = 0;
  }
  emit(Json{{"result", result}, {"width", picture.cols}, {"height", picture.rows}, {"differing", differing}});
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
