#pragma once
// What the module's units share: NumPy images as OpenCV matrices and back,
// paths as the wide strings the exports take, and dictionaries with the CLI's keys.
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace photoline::python {

namespace py = pybind11;

// The sample types an argument accepts.
enum class Depth { U8, U8OrU16 };

// The channel order of colour images: `order=None` (Unset) reads NumPy arrays
// as B, G, R and other image objects (PIL's) as R, G, B; "bgr" and "rgb" say it
// for every image of the call.
enum class Order { Unset, Bgr, Rgb };

// The `order` argument: None, "bgr" or "rgb" (TypeError / ValueError otherwise).
Order orderOf(const py::handle& order);

// An image argument as the B, G, R matrix the libraries take: H x W (grey) or
// H x W x C with C in 1..4, uint8 (or uint16 where the export takes it); a
// NumPy array or any object numpy.asarray takes through the array interface
// (a PIL image). A C-contiguous B, G, R array is used without a copy (a header
// over its memory); a strided view, another object or R, G, B channels are
// copied. TypeError / ValueError naming the argument otherwise.
cv::Mat matFromArray(const py::handle& object, const char* argument, Depth depth = Depth::U8,
                     Order order = Order::Unset);

// A matrix as a new NumPy array that owns it (no copy of the pixels); None for
// an empty one. With Order::Rgb, colour channels come out as R, G, B (a copy).
py::object arrayFromMat(const cv::Mat& image, Order order = Order::Unset);

// An image's sample layout in words ("8-bit grey", "16-bit colour with alpha").
std::string layoutOf(const cv::Mat& image);

// body(), run on the image argument `argument`: an OpenCV error it raises is
// the caller's image, said as a ValueError naming the argument and its layout
// ("image: 8-bit grey images are not supported by border") instead of
// OpenCV's assertion text.
template <class Body>
auto onImage(const char* argument, const cv::Mat& image, const char* what, Body&& body) -> decltype(body()) {
  if (image.empty()) throw py::value_error(std::string(argument) + " must have pixels");
  try {
    return body();
  } catch (const cv::Exception&) {
    throw py::value_error(std::string(argument) + ": " + layoutOf(image) + " images are not supported by " + what);
  }
}

// A str, bytes or os.PathLike path as the bytes the file system sees (str is
// encoded the way Python encodes file names, so undecodable bytes come back).
std::string pathBytes(const py::handle& path, const char* argument);

// Those bytes as the wide path the exports take.
std::wstring widePath(const std::string& bytes);

// A str for a path the module hands back (decoded as Python decodes file names).
py::object pathObject(const std::string& bytes);

// While one lives (on any thread), what the libraries print is collected
// instead of reaching the process's streams (unless pass_diagnostics(True));
// flushDiagnostics hands the collected lines to logging (the GIL held).
struct DiagnosticsCapture {
  DiagnosticsCapture();
  ~DiagnosticsCapture();
  DiagnosticsCapture(const DiagnosticsCapture&) = delete;
  DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;
};
void flushDiagnostics();

// A library call: the GIL released and the libraries' text collected; when it
// ends, the GIL is taken back and the text goes to logging.
class Release {
 public:
  Release() { call_.emplace(); }
  ~Release() {
    call_.reset();
    flushDiagnostics();
  }
  Release(const Release&) = delete;
  Release& operator=(const Release&) = delete;

 private:
  struct Call {
    DiagnosticsCapture capture;
    py::gil_scoped_release gil;
  };
  std::optional<Call> call_;
};

// photoline.ReadError (an OSError): a photo a single-photo call cannot read.
// Raised with the message as its text and the path as its filename.
[[noreturn]] void raiseReadError(const std::string& message, const std::string& pathBytes);
void bindErrors(py::module_& m);

void bindDiagnostics(py::module_& m);
void bindExports(py::module_& m);
void bindBatch(py::module_& m);
void bindRules(py::module_& m);
void bindPrepare(py::module_& m);
void bindLearned(py::module_& m);
#ifdef PHOTOLINE_HAS_LearnedLift
// cutout(..., engine='learned'): the photo on white and its alpha in the folder.
py::object learnedCutoutFile(const py::object& source, const py::object& outputFolder, const py::object& model,
                             const py::object& modelDir, const py::object& recipe);
#endif

}  // namespace photoline::python
