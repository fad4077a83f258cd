// alphaverdict's whole check with the input as the trimap (or, with the
// selector's high bit, as the alpha) beside a small valid partner.
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "alpha_check.h"
#include "fuzz.h"

namespace {

// A small valid alpha and trimap beside the input, made once.
struct Partners {
  std::string alpha, trimap, output;
  Partners() {
    const std::string& dir = photoline::fuzz::scratchFolder();
    alpha = dir + "/alpha.png";
    trimap = dir + "/trimap.png";
    output = dir + "/verdicts.json";
    cv::Mat alphaImage = cv::Mat::zeros(16, 16, CV_8UC1);
    alphaImage(cv::Rect(4, 4, 8, 8)).setTo(255);
    cv::imwrite(alpha, alphaImage);
    cv::imwrite(trimap, cv::Mat(16, 16, CV_8UC3, cv::Scalar(0, 0, 255)));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Partners partners;
  return photoline::fuzz::withFile(data, size, [](photoline::fuzz::FuzzFile& file) {
    if (file.secondRole)
      photoline::alpha_check::checkTrimap(file.path, partners.trimap, partners.output);
    else
      photoline::alpha_check::checkTrimap(partners.alpha, file.path, partners.output);
  });
}
