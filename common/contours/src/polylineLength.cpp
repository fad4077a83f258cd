#include <cmath>

#include "contours/contour_utils.h"

namespace photoline::contours {

int polylineLength(const Contour& contour) {
  int total = 0;
  for (std::size_t k = 1; k < contour.size(); ++k) {
    const float dx = static_cast<float>(contour[k].x - contour[k - 1].x);
    const float dy = static_cast<float>(contour[k].y - contour[k - 1].y);
    const float length = std::sqrt(dx * dx + dy * dy);
    // The total is truncated after every segment, not once at the end.
    total = static_cast<int>(static_cast<float>(total) + length);
  }
  return total;
}

}  // namespace photoline::contours
