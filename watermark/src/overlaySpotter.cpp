#include "OverlaySpotter/OverlaySpotter.h"

#include <exception>

#include "matching.h"

// An image the features cannot be taken from (two channels, a single row) or a
// run out of memory gives what an empty image gives: no OpenCV error reaches
// the caller.
int overlaySpotter(cv::Mat photo, cv::Mat mark, MATCHING_METHOD method) try {
  using namespace photoline::watermark;
  switch (method) {
    case METHOD_AKAZE:
      return countAkazeMatches(photo, mark);
    case METHOD_ORB:
      return reportOrbMatches(photo, mark, false);
    case METHOD_FAST_ORB:
      return reportOrbMatches(photo, mark, true);
  }
  return 0;  // no such method: nothing is done
} catch (const std::exception&) {
  return method == METHOD_ORB || method == METHOD_FAST_ORB ? -1 : 0;
}
