// The export the client calls: one measurement with the stored parameters.
#include "background_rate.h"

int detectBackgroundRate(cv::Mat image, ScanPath /*path: not read*/, float& rate) {
  rate = unique_color_rate(image, nullptr, definedBkg, colorDiff);
  return 0;
}
