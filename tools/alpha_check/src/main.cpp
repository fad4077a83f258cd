// alphaverdict alpha_img trimap_img [output_file]
#include "alphaverdict.h"

int main(int argc, char** argv) { return photoline::alphaverdict::runAlphaverdict(argc, argv); }
