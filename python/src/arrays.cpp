// NumPy arrays to OpenCV matrices and back, and paths in the forms Python gives them.
#include <Python.h>

#include <opencv2/imgproc.hpp>

#include "common/paths.h"
#include "python.h"

namespace photoline::python {

Order orderOf(const py::handle& order) {
  if (order.is_none()) return Order::Unset;
  if (!py::isinstance<py::str>(order))
    throw py::type_error("order must be 'bgr', 'rgb' or None, not " +
                         std::string(py::str(py::type::of(order).attr("__name__"))));
  const std::string name = py::cast<std::string>(order);
  if (name == "bgr") return Order::Bgr;
  if (name == "rgb") return Order::Rgb;
  throw py::value_error("order must be 'bgr', 'rgb' or None, not '" + name + "'");
}

namespace {

// R, G, B (and alpha) swapped into the libraries' B, G, R; grey and two channels as they are.
cv::Mat swapRedBlue(const cv::Mat& image) {
  if (image.channels() != 3 && image.channels() != 4) return image;
  cv::Mat swapped;
  cv::cvtColor(image, swapped, image.channels() == 3 ? cv::COLOR_RGB2BGR : cv::COLOR_RGBA2BGRA);
  return swapped;
}

}  // namespace

cv::Mat matFromArray(const py::handle& object, const char* argument, Depth depth, Order order) {
  py::array array;
  bool borrowed = true;  // the header may point into the caller's own array
  if (py::isinstance<py::array>(object)) {
    array = py::reinterpret_borrow<py::array>(object);
  } else if (py::hasattr(object, "__array_interface__") || py::hasattr(object, "__array__")) {
    // A PIL image (or another library's picture): its pixels as an array of its own, R, G, B.
    array = py::module_::import("numpy").attr("asarray")(object);
    borrowed = false;
    if (order == Order::Unset) order = Order::Rgb;
  } else {
    throw py::type_error(std::string(argument) + " must be a numpy.ndarray or a PIL image, not " +
                         std::string(py::str(py::type::of(object).attr("__name__"))));
  }
  int cvDepth = -1;
  if (array.dtype().is(py::dtype::of<std::uint8_t>())) {
    cvDepth = CV_8U;
  } else if (depth == Depth::U8OrU16 && array.dtype().is(py::dtype::of<std::uint16_t>())) {
    cvDepth = CV_16U;
  } else {
    throw py::type_error(std::string(argument) + " must have dtype " +
                         (depth == Depth::U8 ? "uint8" : "uint8 or uint16") + ", not " +
                         std::string(py::str(array.dtype())));
  }
  if (array.ndim() != 2 && array.ndim() != 3)
    throw py::value_error(std::string(argument) + " must be H x W or H x W x C, not " +
                          std::to_string(array.ndim()) + "-dimensional");
  const int channels = array.ndim() == 3 ? static_cast<int>(array.shape(2)) : 1;
  if (channels < 1 || channels > 4)
    throw py::value_error(std::string(argument) + " must have 1 to 4 channels, not " + std::to_string(channels));
  if (array.shape(0) > INT32_MAX || array.shape(1) > INT32_MAX)
    throw py::value_error(std::string(argument) + " is too large");
  const int rows = static_cast<int>(array.shape(0));
  const int cols = static_cast<int>(array.shape(1));
  if (rows == 0 || cols == 0) return cv::Mat();
  const py::ssize_t element = array.itemsize();
  const py::ssize_t pixel = element * channels;
  const py::ssize_t rowStep = array.strides(0);
  const char* data = static_cast<const char*>(array.data());
  const bool packedPixels = array.strides(1) == pixel && (channels == 1 || array.strides(2) == element);
  // img[:, :, ::-1] of a packed image: the same memory with the red and blue channels read the other way.
  const bool reversedChannels = channels == 3 && array.strides(1) == pixel && array.strides(2) == -element;
  const bool rowsInOrder = rowStep >= pixel * cols && rowStep % element == 0;
  std::size_t step = static_cast<std::size_t>(pixel * cols);
  if (rowsInOrder && (packedPixels || reversedChannels)) {
    // Packed rows, perhaps farther apart than their width (a crop): read where they are.
    step = static_cast<std::size_t>(rowStep);
    if (reversedChannels) {
      data -= 2 * element;
      order = order == Order::Rgb ? Order::Bgr : Order::Rgb;
    }
  } else if (!(array.flags() & py::array::c_style)) {
    // Any other view (every other column, reversed rows, column-major): one contiguous copy.
    array = py::module_::import("numpy").attr("ascontiguousarray")(array);
    data = static_cast<const char*>(array.data());
    borrowed = false;
  }
  // The exports never write the caller's pixels; the header only borrows them.
  const cv::Mat header(rows, cols, CV_MAKETYPE(cvDepth, channels), const_cast<char*>(data), step);
  if (order == Order::Rgb && (channels == 3 || channels == 4)) return swapRedBlue(header);
  // A header over a temporary array becomes an image of its own, and so do rows apart: the
  // libraries see one block of pixels, as the command gives them.
  return borrowed && header.isContinuous() ? header : header.clone();
}

std::string layoutOf(const cv::Mat& image) {
  const std::string depth = image.depth() == CV_16U ? "16-bit" : image.depth() == CV_8U ? "8-bit" : "other";
  switch (image.channels()) {
    case 1: return depth + " grey";
    case 2: return depth + " grey with alpha";
    case 3: return depth + " colour";
    default: return depth + " colour with alpha";
  }
}

py::object arrayFromMat(const cv::Mat& image, Order order) {
  if (image.empty()) return py::none();
  const cv::Mat ordered = order == Order::Rgb ? swapRedBlue(image) : image;  // the same swap both ways
  cv::Mat* owned = new cv::Mat(ordered.isContinuous() ? ordered : ordered.clone());
  py::capsule free(owned, [](void* p) { delete static_cast<cv::Mat*>(p); });
  const std::size_t element = owned->elemSize1();
  const py::dtype dtype = owned->depth() == CV_16U ? py::dtype::of<std::uint16_t>()
                          : owned->depth() == CV_8U ? py::dtype::of<std::uint8_t>()
                                                    : throw py::value_error("unexpected result type");
  std::vector<py::ssize_t> shape = {owned->rows, owned->cols};
  std::vector<py::ssize_t> strides = {static_cast<py::ssize_t>(owned->step[0]),
                                      static_cast<py::ssize_t>(owned->elemSize())};
  if (owned->channels() > 1) {
    shape.push_back(owned->channels());
    strides.push_back(static_cast<py::ssize_t>(element));
  }
  return py::array(dtype, shape, strides, owned->data, free);
}

std::string pathBytes(const py::handle& path, const char* argument) {
  if (!py::isinstance<py::str>(path) && !py::isinstance<py::bytes>(path) && !py::hasattr(path, "__fspath__"))
    throw py::type_error(std::string(argument) + " must be str, bytes or os.PathLike, not " +
                         std::string(py::str(py::type::of(path).attr("__name__"))));
  // os.fsencode keeps undecodable file name bytes that Python carries as surrogates, and
  // pathObject reverses it with fsdecode.
  const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
  std::string bytes = encoded;
  // C file calls stop at the first NUL and would open a different, shorter path.
  if (bytes.find('\0') != std::string::npos)
    throw py::value_error(std::string(argument) + " must not contain a NUL character");
  return bytes;
}

std::wstring widePath(const std::string& bytes) { return widenPath(bytes); }

py::object pathObject(const std::string& bytes) {
  return py::module_::import("os").attr("fsdecode")(py::bytes(bytes));
}

namespace {
PyObject* readErrorType = nullptr;  // photoline._errors.ReadError, held for the life of the process
}

void raiseReadError(const std::string& message, const std::string& pathBytes) {
  const py::object error = py::reinterpret_borrow<py::object>(readErrorType)(py::str(message), pathObject(pathBytes));
  PyErr_SetObject(readErrorType, error.ptr());
  throw py::error_already_set();
}

void bindErrors(py::module_& m) {
  py::object type = py::module_::import("photoline._errors").attr("ReadError");
  readErrorType = type.inc_ref().ptr();
  m.attr("ReadError") = type;
}

}  // namespace photoline::python
