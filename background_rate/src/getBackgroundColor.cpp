// The colour and transparency flag of the last measurement.
#include "background_rate.h"

void getBackgroundColor(int& red, int& green, int& blue, bool& transparent) {
  red = R;
  green = G;
  blue = B;
  transparent = isTrans;
}
