// studio-calibration: composed studio shots with known product masks, scored.
//
//   studio-calibration shot SEED OUT.png [IMAGES]       one composed shot (and OUT.png.mask.png)
//   studio-calibration cut PHOTO OUT.png [--shadow]     the studio cut-out on white (and OUT.png.alpha.png)
//   studio-calibration diff SEED OUT.png [IMAGES]        the shot beside its faults (lost red, kept blue)
//   studio-calibration score FIRST COUNT [IMAGES] [--classic] [--list]
//       IoU of the studio cut-out (and the classic one) against the true masks
//       of COUNT shots from seed FIRST: median, 10th percentile, minimum.
//   --wide (shot, diff, score): the wider set of the same seeds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "StudioLift/StudioLift.h"
#include "studio_calibration.h"
#include "../../../studio_cutout/src/studio_cutout.h"

using namespace photoline;

namespace {

// A relative path, so it depends on the directory the tool is started from.
const char* kDefaultImages = "../shared/images";

// Looks at all the arguments, so a flag may stand anywhere after the program name. The match is
// exact.
bool has(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return true;
  return false;
}

// Takes its own copy of v, so sorting leaves the caller's order alone. It interpolates between
// neighbours: for 0.2, 0.4, 0.6, 0.8 and q = 0.1, at is 0.3 and the result 0.2 * 0.7 + 0.4 * 0.3 =
// 0.26.
double quantileOf(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const std::size_t i = static_cast<std::size_t>(at);
  const double f = at - static_cast<double>(i);
  // The last element has no right neighbour; this covers q = 1 and a single value.
  return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

void summary(const char* name, const std::vector<double>& v) {
  std::printf("%-8s n=%zu median %.4f p10 %.4f min %.4f\n", name, v.size(), quantileOf(v, 0.5), quantileOf(v, 0.1),
              v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()));
}

}  // namespace

// Runs the command named by the first argument and returns 0. An unknown command or too few
// arguments falls through to the usage text and returns 2.
int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "shot") == 0) {
    // The fourth argument is the images directory unless it starts with a dash, so flags can
    // follow directly when the default is wanted.
    const auto shot = studio_calibration::composeShot(static_cast<unsigned>(std::atoi(argv[2])),
                                                      argc >= 5 && argv[4][0] != '-' ? argv[4] : kDefaultImages,
                                                      has(argc, argv, "--wide"));
    cv::imwrite(argv[3], shot.photo);
    cv::imwrite(std::string(argv[3]) + ".mask.png", shot.truth);
    std::printf("%s on %s\n", shot.product.c_str(), shot.backdrop.c_str());
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "cut") == 0) {
    const cv::Mat photo = cv::imread(argv[2], cv::IMREAD_COLOR);
    studio_cutout::StudioOptions options;
    options.keepShadow = has(argc, argv, "--shadow");
    // An extra run before the clock starts, its result dropped, so that first-call costs stay out
    // of the time reported.
    if (has(argc, argv, "--warm")) studio_cutout::cutOutStudio(photo, options);
    const auto t0 = std::chrono::steady_clock::now();
    const auto cut = studio_cutout::cutOutStudio(photo, options);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    cv::imwrite(argv[3], studio_cutout::composeOnWhite(photo, cut));
    if (has(argc, argv, "--debug")) {
      const auto work = studio_cutout::makeWorkImage(studio_cutout::toBgr(photo), 1024);
      const auto seg = studio_cutout::segment(work.lab);
      // Colours are BGR: product white, shadow red, backdrop dark blue. Where masks overlap, the
      // later setTo wins.
      cv::Mat vis(seg.product.size(), CV_8UC3, cv::Scalar(0, 0, 0));
      vis.setTo(cv::Scalar(255, 255, 255), seg.product);
      vis.setTo(cv::Scalar(0, 0, 255), seg.shadow);
      vis.setTo(cv::Scalar(90, 60, 0), seg.backdrop);
      cv::imwrite(std::string(argv[3]) + ".seg.png", vis);
      cv::Mat d;
      // A departure equal to the tolerance shows as about 64, and four times the tolerance or more
      // saturates at 255. The gradient picture uses the same scale with the edge limit.
      seg.departure.convertTo(d, CV_8U, 255.0 / (4 * seg.tolerance));
      cv::imwrite(std::string(argv[3]) + ".dep.png", d);
      cv::Mat g = studio_cutout::gradient(work.lab), g8;
      g.convertTo(g8, CV_8U, 255.0 / (4 * seg.edgeLimit));
      cv::imwrite(std::string(argv[3]) + ".grad.png", g8);
      std::printf("noise %.2f tolerance %.2f edge %.2f band %.3f\n", seg.noise, seg.tolerance, seg.edgeLimit, seg.bandShare);
    }
    cv::imwrite(std::string(argv[3]) + ".alpha.png", cut.alpha);
    std::printf("found %d edge %d quality %.3f box %d,%d %dx%d backdrop %.0f,%.0f,%.0f %.0f ms %s\n", cut.found,
                cut.touchesEdge, cut.quality, cut.box.x, cut.box.y, cut.box.width, cut.box.height, cut.backdrop[0],
                cut.backdrop[1], cut.backdrop[2], ms, cut.reason.c_str());
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "diff") == 0) {
    // The shot beside its cut-out's faults: lost product red, kept backdrop blue.
    const auto shot = studio_calibration::composeShot(static_cast<unsigned>(std::atoi(argv[2])),
                                                      argc >= 5 && argv[4][0] != '-' ? argv[4] : kDefaultImages,
                                                      has(argc, argv, "--wide"));
    const auto cut = studio_cutout::cutOutStudio(shot.photo);
    // Squeezes the photo into roughly 64 to 192, so the pure red and blue marks stand out on dark
    // and light areas alike.
    cv::Mat faults = shot.photo * 0.5 + cv::Scalar::all(64);
    // Both masks are cut at half coverage, so soft edge pixels fall on one side or the other.
    const cv::Mat mine = cut.alpha >= 128, truth = shot.truth >= 128;
    faults.setTo(cv::Scalar(0, 0, 255), truth & ~mine);
    faults.setTo(cv::Scalar(255, 0, 0), mine & ~truth);
    cv::Mat both;
    cv::hconcat(shot.photo, faults, both);
    cv::imwrite(argv[3], both);
    std::printf("%s on %s: IoU %.4f, lost %d, kept %d\n", shot.product.c_str(), shot.backdrop.c_str(),
                studio_calibration::maskIoU(cut.alpha, shot.truth), cv::countNonZero(truth & ~mine),
                cv::countNonZero(mine & ~truth));
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "score") == 0) {
    const unsigned first = static_cast<unsigned>(std::atoi(argv[2]));
    const int count = std::atoi(argv[3]);
    const std::string images = argc >= 5 && argv[4][0] != '-' ? argv[4] : kDefaultImages;
    const bool classic = has(argc, argv, "--classic"), list = has(argc, argv, "--list");
    std::vector<double> studio, old;
    for (int i = 0; i < count; ++i) {
      // Seeds run on from FIRST, so any shot in the list can be made again alone with the shot or
      // diff command and the same flags and images.
      const unsigned seed = first + static_cast<unsigned>(i);
      const auto shot = studio_calibration::composeShot(seed, images, has(argc, argv, "--wide"));
      const auto cut = studio_cutout::cutOutStudio(shot.photo);
      // A shot where nothing was found scores 0 and is not skipped, so failures pull the summary
      // down.
      const double iou = cut.found ? studio_calibration::maskIoU(cut.alpha, shot.truth) : 0.0;
      studio.push_back(iou);
      // Stays at -1 in the list when the classic method was not run, which sets it apart from a
      // true score of 0.
      double classicIoU = -1;
      if (classic) {
        // The seed in the path gives each shot of a run its own name under /tmp.
        const cv::Mat mask = studio_calibration::classicMask(shot.photo, "/tmp/studio-calibration-" + std::to_string(seed));
        classicIoU = mask.empty() ? 0.0 : studio_calibration::maskIoU(mask, shot.truth);
        old.push_back(classicIoU);
      }
      if (list)
        std::printf("%u %-14s %-22s %.4f %.4f q %.2f %s\n", seed, shot.product.c_str(), shot.backdrop.c_str(), iou,
                    classicIoU, cut.quality, cut.reason.c_str());
    }
    // The scores are summed up after the loop, since the quantiles need the whole set.
    summary("studio", studio);
    if (classic) summary("classic", old);
    return 0;
  }
  std::fprintf(stderr, "usage: studio-calibration shot SEED OUT.png | cut PHOTO OUT.png | score FIRST COUNT\n");
  return 2;
}
