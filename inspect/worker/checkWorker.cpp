// photoline-check-worker: loads every check of a photo's line once, then
// forks a worker process for each job of the batch that started it; each
// worker makes whole lines, one photo after another, so that a library that
// crashes, runs out of memory or hangs on a photo ends only that worker.
#include "PhotoInspect/PhotoInspect.h"
#include "common/helper_process.h"

int main(int argc, char** argv) { photoline::helperMain(argc, argv, photoline::inspect::checkWorkerMain); }
