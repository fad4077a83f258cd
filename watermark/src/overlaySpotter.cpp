#include "OverlaySpotter/OverlaySpotter.h"

#include "matching.h"

int overlaySpotter(cv::Mat photo, cv::Mat mark, MATCHING_METHOD method) {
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
}
