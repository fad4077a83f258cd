// cornertally [mask_path [output_path]]
#include "corner_count.h"

int main(int argc, char** argv) { return photoline::corner_count::runCornertally(argc, argv); }
