// The colour and transparency flag of the last measurement.
#include "readyScan.h"

void getBackgroundColor(int& red, int& green, int& blue, bool& transparent) {
  red = R;
  green = G;
  blue = B;
  transparent = isTrans;
}
