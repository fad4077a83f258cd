#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

void removeEnclosedBackdrop(const cv::Mat& lab, const cv::Mat& model, const cv::Mat& passable, const cv::Mat& edges,
                            double tolerance, double noise, cv::Mat& product, cv::Mat& backdrop) {
  cv::Mat labels;
  const cv::Mat inside = product & passable;
  const int n = cv::connectedComponents(inside, labels, 8, CV_32S);
  if (n <= 1) return;
  // How thick the product is around each pixel (a glass's thin outline
  // against a handle's or a ring's band).
  cv::Mat thickness;
  cv::distanceTransform(product & ~inside, thickness, cv::DIST_L2, 3);
  cv::dilate(thickness, thickness, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(15, 15)));
  struct Region {
    double count = 0, dist = 0, rim = 0, edgeRim = 0, thick = 0;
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
      // The region's rim: where it meets what is not passable. A hole meets
      // the product's outline there, an edge; a white product's face that
      // matches the backdrop fades into its own shading without one.
      bool rim = false, edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int yy = y + dy, xx = x + dx;
          if (yy < 0 || yy >= lab.rows || xx < 0 || xx >= lab.cols || passable.at<uchar>(yy, xx)) continue;
          rim = true;
          if (edges.at<uchar>(yy, xx)) edge = true;
        }
      r.rim += rim;
      r.edgeRim += edge;
      if (rim) r.thick += thickness.at<float>(y, x);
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
    // Ringed by the product's outline, not fading into the product's own
    // shading (a white product's face can match the backdrop).
    const bool ringed = r.edgeRim >= 0.4 * r.rim && r.thick >= 5.5 * r.rim;
    const bool flat = r.dist / r.count <= 0.5 * tolerance && std::sqrt(mean.dot(mean)) <= std::max(0.3, 0.5 * noise);
    if (std::getenv("STUDIO_DEBUG"))
      std::fprintf(stderr, "hole %d: %.0f px, mean %.2f, offset %.2f, rim %.2f thick %.2f -> %d\n", i, r.count, r.dist / r.count,
                   std::sqrt(mean.dot(mean)), r.edgeRim / std::max(1.0, r.rim), r.thick / std::max(1.0, r.rim), ringed && flat);
    if (ringed && flat) hole[static_cast<std::size_t>(i)] = 255;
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
