// NumPy arrays to OpenCV matrices and back, and paths in the forms Python gives them.
#include <Python.h>

#include "common/paths.h"
#include "python.h"

namespace photoline::python {

cv::Mat matFromArray(const py::handle& object, const char* argument, Depth depth) {
  if (!py::isinstance<py::array>(object))
    throw py::type_error(std::string(argument) + " must be a numpy.ndarray, not " +
                         std::string(py::str(py::type::of(object).attr("__name__"))));
  const py::array array = py::reinterpret_borrow<py::array>(object);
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
  if (!(array.flags() & py::array::c_style))
    throw py::value_error(std::string(argument) +
                          " must be C-contiguous (numpy.ascontiguousarray makes a contiguous copy)");
  if (array.shape(0) > INT32_MAX || array.shape(1) > INT32_MAX)
    throw py::value_error(std::string(argument) + " is too large");
  const int rows = static_cast<int>(array.shape(0));
  const int cols = static_cast<int>(array.shape(1));
  if (rows == 0 || cols == 0) return cv::Mat();
  // The exports never write the caller's pixels; the header only borrows them.
  return cv::Mat(rows, cols, CV_MAKETYPE(cvDepth, channels), const_cast<void*>(array.data()));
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

py::object arrayFromMat(const cv::Mat& image) {
  if (image.empty()) return py::none();
  cv::Mat* owned = new cv::Mat(image.isContinuous() ? image : image.clone());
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
  const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
  std::string bytes = encoded;
  if (bytes.find('\0') != std::string::npos)
    throw py::value_error(std::string(argument) + " must not contain a NUL character");
  return bytes;
}

std::wstring widePath(const std::string& bytes) { return widenPath(bytes); }

py::object pathObject(const std::string& bytes) {
  return py::module_::import("os").attr("fsdecode")(py::bytes(bytes));
}

}  // namespace photoline::python
