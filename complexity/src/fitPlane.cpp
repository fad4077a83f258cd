/*
 * Fits a plane nx * x + ny * y + nv * value + d = 0 to pixel samples by total least squares and
 * measures how far a pixel lies from such a plane. Column, row and value count alike in the fit,
 * so the error is taken at right angles to the plane, not along the value axis.
 */
#include <cmath>

#include "complexity.h"

namespace photoline::complexity {

Plane fitPlane(const std::vector<cv::Point3i>& samples) {
  // Everything in single precision, summed in sample order.
  const std::size_t n = samples.size();
  const float inv = 1.0f / static_cast<float>(n == 0 ? 1 : n);  // no samples: divide by 1
  float sc = 0, sr = 0, sv = 0;
  for (const cv::Point3i& s : samples) {
    sc += static_cast<float>(s.x);
    sr += static_cast<float>(s.y);
    sv += static_cast<float>(s.z);
  }
  const float mc = sc * inv, mr = sr * inv, mv = sv * inv;

  float cc = 0, cr = 0, cv_ = 0, rr = 0, rv = 0, vv = 0;
  for (const cv::Point3i& s : samples) {
    const float dc = static_cast<float>(s.x) - mc;
    const float dr = static_cast<float>(s.y) - mr;
    const float dv = static_cast<float>(s.z) - mv;
    cc += dc * dc;
    cr += dc * dr;
    cv_ += dc * dv;
    rr += dr * dr;
    rv += dr * dv;
    vv += dv * dv;
  }
  // Population covariance.
  float m[9] = {cc * inv, cr * inv, cv_ * inv,  //
                      cr * inv, rr * inv, rv * inv,   //
                      cv_ * inv, rv * inv, vv * inv};
  const cv::Mat covariance(3, 3, CV_32F, m);
  cv::Mat values, vectors;
  cv::eigen(covariance, values, vectors);  // descending eigenvalues, unit eigenvectors as rows

  // Row 2 belongs to the smallest eigenvalue, the direction in which the samples spread least, so
  // it is the normal. Its sign is arbitrary.
  Plane plane;
  plane.nx = vectors.at<float>(2, 0);
  plane.ny = vectors.at<float>(2, 1);
  plane.nv = vectors.at<float>(2, 2);
  // Puts the samples' mean on the plane.
  plane.d = -(plane.nx * mc + plane.ny * mr + plane.nv * mv);
  return plane;
}

float signedDistance(const Plane& plane, int column, int row, int value) {
  const float length = std::sqrt(plane.nx * plane.nx + plane.ny * plane.ny + plane.nv * plane.nv);
  // Written negated so that a NaN length also gives 0.
  if (!(length > 0)) return 0;
  return (plane.nx * static_cast<float>(column) + plane.ny * static_cast<float>(row) +
          plane.nv * static_cast<float>(value) + plane.d) /
         length;
}

}  // namespace photoline::complexity
