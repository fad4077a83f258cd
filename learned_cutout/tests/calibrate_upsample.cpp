// How much of the true outline survives a network's input size, and how much
// the guided upsampling brings back: each calibration shot's true alpha is
// shrunk to the network's size (what a perfect network of that size could
// give), then brought back to full size bilinearly and guided, and compared
// with the truth (IoU of alpha >= 0.5, mean absolute alpha error, and the IoU
// of a 3-pixel band around the true edge).
//
//   learned_calibrate SAMPLES_FOLDER [radius eps ...]
//   learned_calibrate --write FOLDER SAMPLES_FOLDER   (the shots as NAME.png and NAME_alpha.png, for
//                                                     scoring other engines on them)
//
// SAMPLES_FOLDER holds plant.jpg, plant_matte.png, yellow_rose.png,
// astronaut.png and smarties.png. The composed shots (a rose, a glass and a
// furry toy on busy backgrounds) are made here, deterministically.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "LearnedLift/LearnedLift.h"

namespace {

using namespace photoline::learned_cutout;

struct Shot {
  std::string name;
  cv::Mat photo;  // 8-bit BGR
  cv::Mat alpha;  // CV_32F 0..1, the truth
};

cv::Mat compose(const cv::Mat& fg, const cv::Mat& alpha, const cv::Mat& bg) {
  cv::Mat out(fg.size(), CV_8UC3);
  for (int y = 0; y < fg.rows; ++y)
    for (int x = 0; x < fg.cols; ++x) {
      const float a = alpha.at<float>(y, x);
      for (int c = 0; c < 3; ++c)
        out.at<cv::Vec3b>(y, x)[c] =
            cv::saturate_cast<uchar>(fg.at<cv::Vec3b>(y, x)[c] * a + bg.at<cv::Vec3b>(y, x)[c] * (1 - a));
    }
  return out;
}

cv::Mat busy(const cv::Mat& source, cv::Size size) {
  cv::Mat bg;
  cv::resize(source, bg, size, 0, 0, cv::INTER_CUBIC);
  return bg;
}

std::vector<Shot> calibrationSet(const std::string& folder) {
  std::vector<Shot> shots;
  const cv::Mat plant = cv::imread(folder + "/plant.jpg", cv::IMREAD_COLOR);
  const cv::Mat matte = cv::imread(folder + "/plant_matte.png", cv::IMREAD_GRAYSCALE);
  const cv::Mat rose = cv::imread(folder + "/yellow_rose.png", cv::IMREAD_UNCHANGED);
  const cv::Mat astronaut = cv::imread(folder + "/astronaut.png", cv::IMREAD_COLOR);
  const cv::Mat smarties = cv::imread(folder + "/smarties.png", cv::IMREAD_COLOR);
  if (plant.empty() || matte.empty() || rose.empty() || rose.channels() != 4 || astronaut.empty() || smarties.empty()) {
    std::fprintf(stderr, "learned_calibrate: the sample photos are not all in %s\n", folder.c_str());
    std::exit(2);
  }
  cv::Mat a;
  matte.convertTo(a, CV_32F, 1.0 / 255);
  shots.push_back({"plant (real matte)", plant, a});

  // The rose at three times its size, on white, on a portrait and on sweets.
  cv::Mat big;
  cv::resize(rose, big, rose.size() * 3, 0, 0, cv::INTER_CUBIC);
  cv::Mat planes[4];
  cv::split(big, planes);
  cv::Mat roseAlpha;
  planes[3].convertTo(roseAlpha, CV_32F, 1.0 / 255);
  cv::Mat roseColour;
  cv::merge(planes, 3, roseColour);
  shots.push_back({"rose on white (real alpha)", compose(roseColour, roseAlpha, cv::Mat(big.size(), CV_8UC3, cv::Scalar::all(255))),
                   roseAlpha});
  shots.push_back({"rose on a portrait", compose(roseColour, roseAlpha, busy(astronaut, big.size())), roseAlpha});
  shots.push_back({"rose on sweets", compose(roseColour, roseAlpha, busy(smarties, big.size())), roseAlpha});

  // A clear glass: a faint body with a stronger rim and a highlight; the truth is its whole silhouette.
  {
    const cv::Size size(1600, 1200);
    cv::Mat silhouette = cv::Mat::zeros(size, CV_8UC1);
    cv::ellipse(silhouette, {800, 560}, {260, 420}, 0, 0, 360, 255, cv::FILLED, cv::LINE_AA);
    cv::rectangle(silhouette, cv::Rect(770, 960, 60, 160), 255, cv::FILLED, cv::LINE_AA);
    cv::Mat truth;
    silhouette.convertTo(truth, CV_32F, 1.0 / 255);
    cv::Mat seen = truth * 0.3;  // how much the glass hides the background
    cv::Mat rim = cv::Mat::zeros(size, CV_32F);
    cv::ellipse(rim, {800, 560}, {260, 420}, 0, 0, 360, 0.9, 10, cv::LINE_AA);
    seen = cv::max(seen, rim);
    const cv::Mat bg = busy(smarties, size);
    shots.push_back({"glass on sweets", compose(cv::Mat(size, CV_8UC3, cv::Scalar(235, 240, 240)), seen, bg), truth});
  }

  // A furry toy: a brown body with a few hundred thin hairs, on a portrait.
  {
    const cv::Size size(1600, 1200);
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    cv::circle(mask, {800, 600}, 330, 255, cv::FILLED, cv::LINE_AA);
    cv::RNG rng(31);
    for (int i = 0; i < 600; ++i) {
      const double angle = rng.uniform(0.0, 2 * CV_PI);
      const double length = rng.uniform(30.0, 110.0);
      const cv::Point from(800 + static_cast<int>(320 * std::cos(angle)), 600 + static_cast<int>(320 * std::sin(angle)));
      const cv::Point to(from.x + static_cast<int>(length * std::cos(angle + rng.uniform(-0.4, 0.4))),
                         from.y + static_cast<int>(length * std::sin(angle + rng.uniform(-0.4, 0.4))));
      cv::line(mask, from, to, 255, rng.uniform(2, 4), cv::LINE_AA);
    }
    cv::Mat truth;
    mask.convertTo(truth, CV_32F, 1.0 / 255);
    shots.push_back({"fur on a portrait", compose(cv::Mat(size, CV_8UC3, cv::Scalar(40, 70, 120)), truth, busy(astronaut, size)),
                     truth});
  }
  return shots;
}

double iou(const cv::Mat& a, const cv::Mat& b) {
  const double both = cv::countNonZero(a & b), either = cv::countNonZero(a | b);
  return either > 0 ? both / either : 1.0;
}

struct Score {
  double iou, mae, edgeIou;
};

Score score(const cv::Mat& alpha, const cv::Mat& truth) {
  const cv::Mat t = truth >= 0.5, p = alpha >= 0.5;
  cv::Mat band;
  cv::morphologyEx(t, band, cv::MORPH_GRADIENT, cv::getStructuringElement(cv::MORPH_ELLIPSE, {7, 7}));
  return {iou(p, t), cv::mean(cv::abs(alpha - truth))[0], iou(p & band, t & band)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write") {
    for (const Shot& shot : calibrationSet(argv[3])) {
      std::string name;
      for (char c : shot.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      cv::Mat alpha;
      shot.alpha.convertTo(alpha, CV_8U, 255.0);
      if (!cv::imwrite(std::string(argv[2]) + "/" + name + ".png", shot.photo) ||
          !cv::imwrite(std::string(argv[2]) + "/" + name + "_alpha.png", alpha)) {
        std::fprintf(stderr, "learned_calibrate: cannot write into %s\n", argv[2]);
        return 1;
      }
    }
    return 0;
  }
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: learned_calibrate SAMPLES_FOLDER [radius eps ...]\n");
    return 2;
  }
  std::vector<UpsampleOptions> settings = {UpsampleOptions{}};
  for (int i = 2; i + 1 < argc; i += 2) {
    UpsampleOptions o;
    o.radius = std::atof(argv[i]);
    o.eps = std::atof(argv[i + 1]);
    settings.push_back(o);
  }
  const std::vector<Shot> shots = calibrationSet(argv[1]);
  std::printf("%-28s %6s %-5s %-22s %8s %8s %8s\n", "shot", "input", "mask", "upsampling", "IoU", "MAE", "edge IoU");
  std::printf("(sharp: the truth shrunk; soft: also blurred by one pixel at the network's size, as networks' masks are)\n");
  for (int side : {320, 1024})
  for (bool soft : {false, true}) {
    for (const Shot& shot : shots) {
      cv::Mat small;
      cv::resize(shot.alpha, small, cv::Size(side, side), 0, 0, cv::INTER_AREA);
      if (soft) cv::GaussianBlur(small, small, cv::Size(0, 0), 1.0);
      cv::Mat plain;
      cv::resize(small, plain, shot.photo.size(), 0, 0, cv::INTER_LINEAR);
      Score s = score(plain, shot.alpha);
      const char* kind = soft ? "soft" : "sharp";
      std::printf("%-28s %6d %-5s %-22s %8.4f %8.4f %8.4f\n", shot.name.c_str(), side, kind, "bilinear", s.iou, s.mae,
                  s.edgeIou);
      for (const UpsampleOptions& o : settings) {
        s = score(guidedUpsample(shot.photo, small, o), shot.alpha);
        char label[64];
        std::snprintf(label, sizeof label, "guided r=%.4f e=%.0e", o.radius, o.eps);
        std::printf("%-28s %6d %-5s %-22s %8.4f %8.4f %8.4f\n", shot.name.c_str(), side, kind, label, s.iou, s.mae,
                    s.edgeIou);
      }
    }
  }
  return 0;
}
