// The command line of cornertally.
#include <cmath>
#include <cstdio>
#include <iostream>

#include <opencv2/imgcodecs.hpp>

#include "common/replace_file.h"
#include "cornertally.h"

namespace photoline::cornertally {
namespace {

const char* const kDefaultMask = "mask//1.png";
// The tolerance of an outline of n points is kErrorScale * n^kErrorExponent.
constexpr double kErrorScale = 2.0;
constexpr double kErrorExponent = 0.1;
constexpr int kFailed = -1;

std::string resultJson(const std::string& error, const std::string& count) {
  return "{\"ErrorMessage\":\"" + error + "\",\"Auto_NumberOfConner\":" + count + "}";
}

}  // namespace

int runCornertally(int argc, char** argv) {
  const std::string maskPath = argc > 1 ? argv[1] : kDefaultMask;
  const std::string outputPath = argc > 2 ? argv[2] : "";

  const cv::Mat mask = cv::imread(maskPath, cv::IMREAD_GRAYSCALE);
  if (mask.empty()) {
    std::fputs("can not read image", stdout);
    replaceFile(outputPath, resultJson("cannot read image file", "\"\""));
    return kFailed;
  }

  const double start = static_cast<double>(cv::getTickCount());
  const auto contours = findLargeContours(mask);
  std::printf("\n error = %f", kErrorScale);
  int corners = 0;
  for (const auto& contour : contours) {
    const int n = static_cast<int>(contour.size());
    const double epsilon = kErrorScale * std::pow(n, kErrorExponent);
    std::printf("\n auto error = %f", epsilon);
    std::vector<cv::Point2d> points(contour.begin(), contour.end());
    std::vector<Segment> segments;
    fitSegments(points, 0, n - 1, epsilon, segments);
    std::printf("\n old size = %d; new size = %d", n, static_cast<int>(segments.size()));
    corners += static_cast<int>(segments.size());
  }
  const double elapsedMs = (static_cast<double>(cv::getTickCount()) - start) / cv::getTickFrequency() * 1000.0;
  std::printf("\nsum points = %d", corners);
  std::fflush(stdout);
  std::cout << "\n time in milisecond = " << elapsedMs << std::flush;

  if (!outputPath.empty()) {
    replaceFile(outputPath, resultJson("", std::to_string(corners)));
  } else {
    // The "incorrect syntax" result has no file to go to: say so instead.
    std::fputs("\nincorrect syntax: no output_path given, the result is not written to a file"
               "\nusage: cornertally [mask_path [output_path]]",
               stdout);
  }
  std::fputs(levelText(corners), stdout);
  return 0;
}

}  // namespace photoline::cornertally
