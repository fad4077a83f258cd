#pragma once
// The stages of the studio cut-out: a smooth backdrop surface fitted to what
// surrounds the product, the backdrop flooded from the photo's edges through
// pixels that neither depart from that surface nor sit on an edge, the soft
// contact shadow grown out of the backdrop, backdrop enclosed by the product
// taken out, and the product's alpha brought back to the photo's size.
#include <opencv2/core.hpp>

#include "StudioLift/StudioLift.h"

namespace photoline::studio_cutout {

// The photo as 8-bit BGR (grey spread to three channels, alpha dropped);
// empty for an empty picture or another depth.
cv::Mat toBgr(const cv::Mat& image);

// The working copy: at most maxSide pixels on its longer side (area
// resampling), as CIE Lab (L 0..100), lightly smoothed against grain.
struct WorkImage {
  cv::Mat bgr;       // CV_8UC3, the working size
  cv::Mat lab;       // CV_32FC3
  double scale = 1;  // photo pixels per working pixel
};
WorkImage makeWorkImage(const cv::Mat& bgr, int maxSide);

// A smooth backdrop: per Lab channel a polynomial in x and y (both scaled to
// -1..1 over the picture) of total degree `degree` (at most 4).
struct Surface {
  int degree = 0;
  cv::Mat coeffs;  // CV_64F, 3 rows (L, a, b) x terms
};
int surfaceTerms(int degree);
// The surface over a picture of `size` (CV_32FC3).
cv::Mat evaluateSurface(const Surface& surface, cv::Size size);
// The surface at one point of a picture of `size`.
cv::Vec3f surfaceAt(const Surface& surface, cv::Size size, float x, float y);

// Fits the surface to the pixels of `lab` where `samples` is set, robustly:
// samples far from the fit are dropped and the fit is made again. Returns the
// median colour distance of the samples kept (the backdrop's residual noise).
double fitSurface(const cv::Mat& lab, const cv::Mat& samples, int degree, Surface& surface);

// Colour distance of every pixel from the surface (CV_32F, CIE76).
cv::Mat departure(const cv::Mat& lab, const cv::Mat& surface);

// Gradient magnitude in Lab units per pixel (CV_32F).
cv::Mat gradient(const cv::Mat& lab);

// Pixels of `pass` (CV_8U) connected to a set pixel of `seed` through `pass`.
cv::Mat floodFrom(const cv::Mat& seed, const cv::Mat& pass);

// Pixels of `pass` reached from `seed` in at most `steps` steps (8-connected).
cv::Mat growFrom(const cv::Mat& seed, const cv::Mat& pass, int steps);

// The band of `width` pixels along the picture's edges.
cv::Mat borderBand(cv::Size size, int width);

// What the working copy tells about the backdrop and the product.
struct Segmentation {
  Surface surface;
  cv::Mat model;       // the surface (CV_32FC3)
  cv::Mat departure;   // distance from it (CV_32F)
  cv::Mat backdrop;    // CV_8U 255: backdrop reached from the edges, and backdrop the product encloses
  cv::Mat shadow;      // CV_8U 255: the contact shadow
  cv::Mat product;     // CV_8U 255: the rest
  cv::Mat edges;       // CV_8U 255: the edges that closed the product off, widened
  double noise = 0;     // median distance of the border band from the surface
  double tolerance = 0; // the distance up to which a pixel can be backdrop
  double edgeLimit = 0; // the gradient from which a pixel is an edge
  double bandShare = 0; // share of the border band within the tolerance
};
Segmentation segment(const cv::Mat& lab);

// The contact shadow: grown out of the backdrop through pixels darker than
// the surface, of its hue, and free of sharp steps (CV_8U 255), through
// `reachable`, stopped by `edges` but for the few edge pixels next to it.
// Pixels of `ramp` (slopes that blurring keeps: a soft rim) may depart from
// their blurred surroundings; pixels of `faint` (steadily off the surface
// by less than the tolerance) may be darker by any amount.
cv::Mat findShadow(const cv::Mat& lab, const cv::Mat& model, const cv::Mat& backdrop, const cv::Mat& reachable,
                   const cv::Mat& edges, const cv::Mat& ramp, const cv::Mat& faint, double tolerance);

// Backdrop the product encloses (a handle's gap, a ring's hole): regions
// inside `product` whose pixels all sit on the surface, set to 0 in product
// and 255 in backdrop.
void removeEnclosedBackdrop(const cv::Mat& lab, const cv::Mat& model, const cv::Mat& passable, const cv::Mat& edges,
                            double tolerance, double noise, cv::Mat& product, cv::Mat& backdrop);

// Specks: product regions far smaller than the largest, dropped.
void dropSpecks(cv::Mat& product, cv::Mat& backdrop);

// The product's alpha at the photo's size: the working mask brought up, and
// along its outline each pixel's own departure from the surface.
cv::Mat refineAlpha(const cv::Mat& bgr, const WorkImage& work, const Segmentation& seg);

}  // namespace photoline::studio_cutout
