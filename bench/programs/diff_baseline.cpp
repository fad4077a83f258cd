// The nearest fair stand-in for a dedicated image-difference tool that we can
// run here: read both images, subtract, count the pixels whose channel
// differences add up to more than the threshold, and write what such a tool
// writes: the first image, full size and in colour, with those pixels painted
// red (a one-channel mask would leave out most of the work, the colour encode).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: photoline_diff_baseline A B OUT THRESHOLD\n");
    return 2;
  }
  const cv::Mat a = cv::imread(argv[1], cv::IMREAD_COLOR), b = cv::imread(argv[2], cv::IMREAD_COLOR);
  if (a.empty() || b.empty() || a.size() != b.size()) return 1;
  cv::Mat d;
  cv::absdiff(a, b, d);
  std::vector<cv::Mat> planes;
  cv::split(d, planes);
  cv::Mat sum;
  cv::add(planes[0], planes[1], sum, cv::noArray(), CV_16U);
  cv::add(sum, planes[2], sum, cv::noArray(), CV_16U);
  const cv::Mat differs = sum > std::atoi(argv[4]);
  std::printf("%d\n", cv::countNonZero(differs));
  cv::Mat picture = a.clone();
  picture.setTo(cv::Scalar(0, 0, 255), differs);
  return cv::imwrite(argv[3], picture) ? 0 : 1;
}
