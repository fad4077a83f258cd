// alphaverdict alpha_img trimap_img [output_file]
#include "alpha_check.h"

int main(int argc, char** argv) { return photoline::alpha_check::runAlphaverdict(argc, argv); }
