// Human model detection is not done yet: every image answers "no model".
#include "PersonaFinder/PersonaFinder.h"

int HumanModelDll(cv::Mat image, int& result) {
  result = 0;
  return 0;
}
