#pragma once
// What the exports of the learned cut-out share.
#include <mutex>
#include <string>

#include <opencv2/dnn.hpp>

#include "LearnedLift/LearnedLift.h"

namespace photoline::learned_cutout {

struct LoadedNet {
  cv::dnn::Net net;
  std::string output;  // the layer whose first blob is the mask
  std::mutex lock;     // a network runs one forward pass at a time
};

// An 8-bit photo as BGR (grey repeated, alpha dropped); empty for other types.
cv::Mat toBgr(const cv::Mat& photo);

// The hub's cache folder as the hub's client finds it (HF_HUB_CACHE, HF_HOME/hub,
// XDG_CACHE_HOME/huggingface/hub, HOME/.cache/huggingface/hub); empty when none is set.
std::string hubCacheFolder();

// The file of a repository's main snapshot in a hub cache folder, or empty.
std::string hubCacheFile(const std::string& cache, const std::string& repo, const std::string& file);

// The colour guided filter's coefficients at the guide's size: for each pixel
// a (three planes) and b, box-averaged over the window, so that a . I + b is
// the filtered mask. guide CV_32FC3 (values 0..1), mask CV_32FC1 of its size.
void guidedCoefficients(const cv::Mat& guide, const cv::Mat& mask, int radius, double eps, cv::Mat& a, cv::Mat& b);

}  // namespace photoline::learned_cutout
