#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

void removeEnclosedBackdrop(const cv::Mat& lab, const cv::Mat& model, const cv::Mat& passable, double tolerance,
                            double noise, cv::Mat& product, cv::Mat& backdrop) {
  cv::Mat labels;
  const cv::Mat inside = product & passable;
  const int n = cv::connectedComponents(inside, labels, 8, CV_32S);
  if (n <= 1) return;
  struct Region {
    double count = 0, dist = 0;
    cv::Vec3d signedSum;
  };
  std::vector<Region> regions(static_cast<std::size_t>(n));
  for (int y = 0; y < lab.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    const cv::Vec3f* p = lab.ptr<cv::Vec3f>(y);
    const cv::Vec3f* m = model.ptr<cv::Vec3f>(y);
    for (int x = 0; x < lab.cols; ++x) {
      if (!l[x]) continue;
      Region& r = regions[static_cast<std::size_t>(l[x])];
      const cv::Vec3f e = p[x] - m[x];
      r.count += 1;
      r.dist += std::sqrt(e.dot(e));
      r.signedSum += cv::Vec3d(e[0], e[1], e[2]);
    }
  }
  const double minArea = std::max(12.0, 2e-5 * lab.total());
  std::vector<uchar> hole(static_cast<std::size_t>(n), 0);
  for (int i = 1; i < n; ++i) {
    const Region& r = regions[static_cast<std::size_t>(i)];
    if (r.count < minArea) continue;
    const cv::Vec3d mean = r.signedSum / r.count;
    // On the surface on average, and without a tint or a darkening of its
    // own (glass seen through keeps a little of both).
    if (r.dist / r.count <= 0.5 * tolerance && std::sqrt(mean.dot(mean)) <= std::max(1.0, 1.5 * noise))
      hole[static_cast<std::size_t>(i)] = 255;
  }
  for (int y = 0; y < lab.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uchar* p = product.ptr<uchar>(y);
    uchar* b = backdrop.ptr<uchar>(y);
    for (int x = 0; x < lab.cols; ++x)
      if (hole[static_cast<std::size_t>(l[x])]) {
        p[x] = 0;
        b[x] = 255;
      }
  }
}

void dropSpecks(cv::Mat& product, cv::Mat& backdrop) {
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(product, labels, stats, centroids, 8, CV_32S);
  int largest = 0;
  for (int i = 1; i < n; ++i) largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
  const int minArea = std::max(8, largest / 500);
  std::vector<uchar> drop(static_cast<std::size_t>(n), 0);
  for (int i = 1; i < n; ++i) drop[static_cast<std::size_t>(i)] = stats.at<int>(i, cv::CC_STAT_AREA) < minArea;
  for (int y = 0; y < product.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uchar* p = product.ptr<uchar>(y);
    uchar* b = backdrop.ptr<uchar>(y);
    for (int x = 0; x < product.cols; ++x)
      if (drop[static_cast<std::size_t>(l[x])]) {
        p[x] = 0;
        b[x] = 255;
      }
  }
}

}  // namespace photoline::studio_cutout
