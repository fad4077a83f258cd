// alphaverdict's whole check with the input as the trimap (or, with the
// selector's high bit, as the alpha) beside a small valid partner.
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "alphaverdict.h"
#include "fuzz_input.h"

namespace {
std::string alphaPath, trimapPath, outputPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  photoline::fuzz::quietEnvironment();
  const std::string& dir = photoline::fuzz::scratchFolder();
  alphaPath = dir + "/alpha.png";
  trimapPath = dir + "/trimap.png";
  outputPath = dir + "/verdicts.json";
  cv::Mat alpha = cv::Mat::zeros(16, 16, CV_8UC1);
  alpha(cv::Rect(4, 4, 8, 8)).setTo(255);
  cv::Mat trimap(16, 16, CV_8UC3, cv::Scalar(0, 0, 255));
  cv::imwrite(alphaPath, alpha);
  cv::imwrite(trimapPath, trimap);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  photoline::fuzz::FuzzFile file(data, size);
  if (!file.ok) return 0;
  if (file.secondRole)
    photoline::alphaverdict::checkTrimap(file.path, trimapPath, outputPath);
  else
    photoline::alphaverdict::checkTrimap(alphaPath, file.path, outputPath);
  return 0;
}
