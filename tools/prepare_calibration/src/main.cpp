// prepare-calibration: how well prepare's files keep the product of composed
// studio shots whose product masks are known.
//
//   prepare-calibration FIRST COUNT [IMAGES] [--list] [--png] [--png-out] [--engine E] [--size N] [--keep DIR] [--true-mask]
//
// --true-mask gives prepare the true mask (--mask): what framing, resampling
// and encoding alone cost on these measures. --png-out writes PNG files
// instead of JPEG: what JPEG's ringing beside the outline costs (it leaves
// backdrop pixels a few levels off white within the outline's 8 x 8 blocks).
// Each shot (seed FIRST .. FIRST + COUNT - 1, the studio calibration's) is
// saved as a JPEG of quality 92 (--png: lossless) and prepared with --upscale
// at size N (default 1000), fill 0.9. The true mask is framed as the product
// was (the same box, scaled to the same place in the square, area
// resampling, >= 128 is product) and compared with the file as a reader
// decodes it: product is every pixel with a channel below 255.
//   IoU            intersection over union of the two;
//   lost           share of the true product that is exact white in the file;
//   left           share of the true backdrop 3 px or more from the product
//                  that has a channel at most 240 in the file.
// Refused shots are counted by reason. Summary: IoU median, 10th percentile,
// minimum over the written files, and the written files over 1 % lost or
// 0.5 % left.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ReadyFrame/ReadyFrame.h"
#include "../../studio_calibration/src/studio_calibration.h"

namespace {

namespace fs = std::filesystem;

const char* option(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return nullptr;
}

bool has(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return true;
  return false;
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const std::size_t i = static_cast<std::size_t>(at);
  const double f = at - static_cast<double>(i);
  return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: prepare-calibration FIRST COUNT [IMAGES] [--list] [--png] [--png-out] [--engine E] [--size N] [--keep DIR] [--true-mask]\n");
    return 2;
  }
  const unsigned first = static_cast<unsigned>(std::atoi(argv[1]));
  const int count = std::atoi(argv[2]);
  const std::string images = argc >= 4 && argv[3][0] != '-' ? argv[3] : "../shared/images";
  const bool list = has(argc, argv, "--list"), png = has(argc, argv, "--png");
  const bool pngOut = has(argc, argv, "--png-out");
  photoline::prepare::PrepareOptions options;
  options.engine = option(argc, argv, "--engine") ? option(argc, argv, "--engine") : "auto";
  options.size = option(argc, argv, "--size") ? std::atoi(option(argc, argv, "--size")) : 1000;
  options.upscale = true;
  const std::string keep = option(argc, argv, "--keep") ? option(argc, argv, "--keep") : "";
  char pattern[] = "/tmp/prepare-calibration-XXXXXX";
  const std::string work = keep.empty() ? std::string(mkdtemp(pattern)) : keep;
  fs::create_directories(work);

  std::vector<double> ious;
  std::map<std::string, int> refusals;
  int overLost = 0, overLeft = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned seed = first + static_cast<unsigned>(i);
    const auto shot = photoline::studio_calibration::composeShot(seed, images);
    const std::string photo = work + "/shot" + std::to_string(seed) + (png ? ".png" : ".jpg");
    const std::string out = work + "/listing" + std::to_string(seed) + (pngOut ? ".png" : ".jpg");
    cv::imwrite(photo, shot.photo, {cv::IMWRITE_JPEG_QUALITY, 92});
    photoline::prepare::PrepareOptions shotOptions = options;
    if (has(argc, argv, "--true-mask")) {
      // The framing and the measures alone: the product's alpha is the true mask.
      shotOptions.maskPath = work + "/mask" + std::to_string(seed) + ".png";
      cv::imwrite(shotOptions.maskPath, shot.truth);
    }
    const auto r = photoline::prepare::prepareListing(photo, out, shotOptions);
    if (!r.written) {
      ++refusals[r.error.substr(0, r.error.find(':'))];
      if (list) std::printf("%u %-14s %-22s refused: %s\n", seed, shot.product.c_str(), shot.backdrop.c_str(), r.error.c_str());
      continue;
    }
    const cv::Mat file = cv::imread(out, cv::IMREAD_COLOR);
    cv::Mat truth = cv::Mat::zeros(file.size(), CV_8UC1);
    const cv::Rect box(r.productX, r.productY, r.productWidth, r.productHeight);
    cv::Rect placed(r.placedX, r.placedY, r.placedWidth, r.placedHeight);
    if (placed.empty()) {
      // The classic route does not report where it placed the box: as it
      // frames, the longer side made round(fill x size), centred.
      const double s = std::lround(options.fill * options.size) / static_cast<double>(std::max(box.width, box.height));
      placed.width = std::max(1, static_cast<int>(std::lround(box.width * s)));
      placed.height = std::max(1, static_cast<int>(std::lround(box.height * s)));
      placed.x = (r.side - placed.width) / 2;
      placed.y = (r.side - placed.height) / 2;
    }
    cv::Mat scaled;
    cv::resize(shot.truth(box), scaled, placed.size(), 0, 0, cv::INTER_AREA);
    scaled.copyTo(truth(placed));
    // What the box left out of the true product is lost too.
    const double outsideBox = cv::countNonZero(shot.truth >= 128) - cv::countNonZero(shot.truth(box) >= 128);
    const cv::Mat product = truth >= 128;
    cv::Mat channels[3];
    cv::split(file, channels);
    const cv::Mat darkest = cv::min(cv::min(channels[0], channels[1]), channels[2]);
    const cv::Mat shown = darkest < 255;
    const double inter = cv::countNonZero(product & shown), uni = cv::countNonZero(product | shown);
    const double scale = static_cast<double>(placed.width) / box.width;
    const double productCount = cv::countNonZero(product) + outsideBox * scale * scale;
    const double iou = uni > 0 ? inter / (uni + outsideBox * scale * scale) : 0;
    const double lost = productCount > 0 ? (cv::countNonZero(product & (darkest == 255)) + outsideBox * scale * scale) / productCount : 0;
    cv::Mat near;
    cv::dilate(truth > 0, near, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
    const cv::Mat backdrop = ~near;
    const double backdropCount = cv::countNonZero(backdrop);
    const double left = backdropCount > 0 ? cv::countNonZero(backdrop & (darkest <= 240)) / backdropCount : 0;
    ious.push_back(iou);
    overLost += lost > 0.01;
    overLeft += left > 0.005;
    if (list)
      std::printf("%u %-14s %-22s %-8s IoU %.4f lost %.4f left %.4f (of the union: %.4f extra, %.4f missing)\n", seed,
                  shot.product.c_str(), shot.backdrop.c_str(), r.engine.c_str(), iou, lost, left,
                  uni > 0 ? cv::countNonZero(shown & ~product) / uni : 0.0,
                  uni > 0 ? cv::countNonZero(product & ~shown) / uni : 0.0);
  }
  std::printf("written %zu of %d: IoU median %.4f p10 %.4f min %.4f; over 1 %% lost %d, over 0.5 %% left %d\n",
              ious.size(), count, quantile(ious, 0.5), quantile(ious, 0.1),
              ious.empty() ? 0.0 : *std::min_element(ious.begin(), ious.end()), overLost, overLeft);
  for (const auto& [why, n] : refusals) std::printf("refused %d: %s\n", n, why.c_str());
  if (keep.empty()) fs::remove_all(work);
  return 0;
}
