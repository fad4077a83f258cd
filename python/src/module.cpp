// photoline._photoline: the compiled half of the photoline Python package.
#include <opencv2/core/utils/logger.hpp>

#include "python.h"

PYBIND11_MODULE(_photoline, m) {
  // OpenCV's own warnings (an unreadable file, say) repeat what the raised error says.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  m.doc() =
      "photoline's libraries with NumPy images (OpenCV layout: H x W x C uint8, B, G, R order; order=\"rgb\"\n"
      "for R, G, B arrays; PIL images are read as R, G, B).";
#ifdef PHOTOLINE_VERSION
  m.attr("__version__") = PHOTOLINE_VERSION;
#endif
  photoline::python::bindErrors(m);
  photoline::python::bindDiagnostics(m);
  photoline::python::bindExports(m);
  photoline::python::bindBatch(m);
  photoline::python::bindRules(m);
  photoline::python::bindPrepare(m);
  photoline::python::bindLearned(m);
}
