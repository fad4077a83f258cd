/*
 * Fits the mask as a linear function of the guide's three channels around each pixel, using
 * nothing but box means. Means of the channels, the mask and their products give covariances, a 3
 * x 3 system per pixel gives that window's a and b, and a last box mean blends the fits of
 * overlapping windows. The cost of the per-pixel solve does not depend on the radius.
 */
#include <opencv2/imgproc.hpp>

#include "learned_cutout.h"

namespace photoline::learned_cutout {

namespace {

// Normalised mean over a square of side 2 * radius + 1, so radius 3 averages 7 x 7 pixels; at the
// borders the image is mirrored.
cv::Mat boxMean(const cv::Mat& m, int radius) {
  cv::Mat out;
  cv::boxFilter(m, out, CV_32F, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), true,
                cv::BORDER_DEFAULT);
  return out;
}

}  // namespace

// The colour guided filter: in each window the mask is taken as a . I + b, the
// least-squares fit with a ridge of eps; each pixel then averages the fits of
// the windows that hold it.
void guidedCoefficients(const cv::Mat& guide, const cv::Mat& mask, int radius, double eps, cv::Mat& a, cv::Mat& b) {
  cv::Mat I[3];
  cv::split(guide, I);
  const cv::Mat meanP = boxMean(mask, radius);
  cv::Mat meanI[3], meanIp[3], meanII[6];
  for (int c = 0; c < 3; ++c) {
    meanI[c] = boxMean(I[c], radius);
    meanIp[c] = boxMean(I[c].mul(mask), radius);
  }
  // The upper triangle of the symmetric matrix, row by row; the solve below reads meanII by these
  // positions, so 3 is the (1, 1) product and 5 the (2, 2) one.
  const int pairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
  for (int k = 0; k < 6; ++k) meanII[k] = boxMean(I[pairs[k][0]].mul(I[pairs[k][1]]), radius);

  const cv::Size size = guide.size();
  cv::Mat planes[3] = {cv::Mat(size, CV_32F), cv::Mat(size, CV_32F), cv::Mat(size, CV_32F)};
  cv::Mat offset(size, CV_32F);
  for (int y = 0; y < size.height; ++y) {
    const float* mi[3] = {meanI[0].ptr<float>(y), meanI[1].ptr<float>(y), meanI[2].ptr<float>(y)};
    const float* mip[3] = {meanIp[0].ptr<float>(y), meanIp[1].ptr<float>(y), meanIp[2].ptr<float>(y)};
    const float* mii[6];
    for (int k = 0; k < 6; ++k) mii[k] = meanII[k].ptr<float>(y);
    const float* mp = meanP.ptr<float>(y);
    float* ar[3] = {planes[0].ptr<float>(y), planes[1].ptr<float>(y), planes[2].ptr<float>(y)};
    float* br = offset.ptr<float>(y);
    for (int x = 0; x < size.width; ++x) {
      const double m0 = mi[0][x], m1 = mi[1][x], m2 = mi[2][x], p = mp[x];
      // Covariance of each channel with the mask: the mean of the product less the product of the
      // means.
      const double c0 = mip[0][x] - m0 * p, c1 = mip[1][x] - m1 * p, c2 = mip[2][x] - m2 * p;
      // eps goes on the diagonal only. With channel 0's variance and mask covariance both 0.01,
      // the other channels flat and eps 1e-4, a0 is 0.01 / 0.0101, about 0.99; in a wholly flat
      // window a is 0 and b is the mask's mean.
      const double s00 = mii[0][x] - m0 * m0 + eps, s01 = mii[1][x] - m0 * m1, s02 = mii[2][x] - m0 * m2;
      const double s11 = mii[3][x] - m1 * m1 + eps, s12 = mii[4][x] - m1 * m2, s22 = mii[5][x] - m2 * m2 + eps;
      // The symmetric 3 x 3 inverse by cofactors.
      const double i00 = s11 * s22 - s12 * s12, i01 = s02 * s12 - s01 * s22, i02 = s01 * s12 - s02 * s11;
      const double i11 = s00 * s22 - s02 * s02, i12 = s01 * s02 - s00 * s12, i22 = s00 * s11 - s01 * s01;
      const double det = s00 * i00 + s01 * i01 + s02 * i02;
      double a0 = 0, a1 = 0, a2 = 0;
      // A determinant this small is not divided by: a stays 0 and the fit falls back to the mask's
      // local mean.
      if (det > 1e-30) {
        a0 = (i00 * c0 + i01 * c1 + i02 * c2) / det;
        a1 = (i01 * c0 + i11 * c1 + i12 * c2) / det;
        a2 = (i02 * c0 + i12 * c1 + i22 * c2) / det;
      }
      ar[0][x] = static_cast<float>(a0);
      ar[1][x] = static_cast<float>(a1);
      ar[2][x] = static_cast<float>(a2);
      br[x] = static_cast<float>(p - a0 * m0 - a1 * m1 - a2 * m2);
    }
  }
  for (cv::Mat& plane : planes) plane = boxMean(plane, radius);
  cv::merge(planes, 3, a);
  b = boxMean(offset, radius);
}

}  // namespace photoline::learned_cutout
