// cornertally [mask_path [output_path]]
#include "cornertally.h"

int main(int argc, char** argv) { return photoline::cornertally::runCornertally(argc, argv); }
