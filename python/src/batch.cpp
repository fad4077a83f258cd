// The batch check: the same per-photo function as `photoline check`.
#include <pybind11/stl.h>

#include "python.h"

#ifdef PHOTOLINE_HAS_cli_core
#include "check_line.h"
#endif

namespace photoline::python {
namespace {

using namespace pybind11::literals;

#ifdef PHOTOLINE_HAS_cli_core
cli::BatchOptions batchOptions(const py::object& mark, const py::object& cutoutDir) {
  cli::BatchOptions options;
  if (!mark.is_none()) options.watermark = pathBytes(mark, "mark");
  if (!cutoutDir.is_none()) options.cutoutDir = pathBytes(cutoutDir, "cutout_dir");
  return options;
}

std::string checkLine(const py::object& path, std::size_t index, const py::object& mark, const py::object& cutoutDir) {
  const std::string bytes = pathBytes(path, "path");
  const cli::BatchOptions options = batchOptions(mark, cutoutDir);
  py::gil_scoped_release release;
  return cli::checkLine(bytes, index, options).dump();
}
#endif

}  // namespace

void bindBatch(py::module_& m) {
#ifdef PHOTOLINE_HAS_cli_core
  m.def("check_line", &checkLine, py::arg("path"), py::kw_only(), py::arg("index") = 0,
        py::arg("mark") = py::none(), py::arg("cutout_dir") = py::none(),
        "The JSON text of one `photoline check` line for the photo at `path`, at position `index`\n"
        "of its batch (which names its cut-out folder under cutout_dir).");
  m.def(
      "expand_inputs",
      [](const std::vector<py::object>& inputs) {
        std::vector<std::string> bytes;
        for (const auto& in : inputs) bytes.push_back(pathBytes(in, "inputs"));
        std::vector<std::string> photos;
        {
          py::gil_scoped_release release;
          photos = cli::expandInputs(bytes);
        }
        py::list out;
        for (const auto& p : photos) out.append(pathObject(p));
        return out;
      },
      py::arg("inputs"),
      "The photos `photoline check` takes from these arguments, in its order: a folder stands for\n"
      "the image files in it, by name.");
#else
  (void)m;
#endif
}

}  // namespace photoline::python
