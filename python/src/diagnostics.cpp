// What the libraries print while the module runs them (printf, std::cout,
// std::cerr, libpng's and FreeImage's warnings) never reaches the caller's
// standard output or error: while any call is in a library, the C streams
// stdout and stderr and the C++ streams are swapped for ones that collect
// whole lines, and the lines go to Python's logging (logger "photoline",
// level DEBUG) when the call returns. Python's own sys.stdout writes to the
// descriptor directly and is never touched. pass_diagnostics(True) lets them
// through to the process's streams as before.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

#include "python.h"

namespace photoline::python {
namespace {

struct Capture {
  std::mutex mutex;
  int active = 0;         // calls in a library now
  bool passThrough = false;
  std::string partial[2];  // text after the last line end, per stream (out, err)
  std::vector<std::string> lines;
  FILE* savedOut = nullptr;
  FILE* savedErr = nullptr;
  FILE* cookieOut = nullptr;
  FILE* cookieErr = nullptr;
  std::streambuf* savedCout = nullptr;
  std::streambuf* savedCerr = nullptr;
  std::streambuf* savedClog = nullptr;
};

Capture& capture() {
  static Capture* c = new Capture;  // never destroyed: libraries may print at exit
  return *c;
}

void take(int stream, const char* data, std::size_t size) {
  Capture& c = capture();
  const std::lock_guard<std::mutex> lock(c.mutex);
  std::string& text = c.partial[stream];
  text.append(data, size);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    if (end > start) c.lines.push_back(text.substr(start, end - start));
  }
  text.erase(0, start);
  if (text.size() > 65536) {  // a library that never ends its line
    c.lines.push_back(text);
    text.clear();
  }
}

ssize_t writeOut(void*, const char* data, size_t size) {
  take(0, data, size);
  return static_cast<ssize_t>(size);
}
ssize_t writeErr(void*, const char* data, size_t size) {
  take(1, data, size);
  return static_cast<ssize_t>(size);
}

class LineBuf : public std::streambuf {
 public:
  explicit LineBuf(int stream) : stream_(stream) {}

 protected:
  int_type overflow(int_type ch) override {
    if (ch != traits_type::eof()) {
      const char c = static_cast<char>(ch);
      take(stream_, &c, 1);
    }
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    take(stream_, s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  int stream_;
};

LineBuf gCoutBuf(0), gCerrBuf(1);

}  // namespace

DiagnosticsCapture::DiagnosticsCapture() {
  Capture& c = capture();
  const std::lock_guard<std::mutex> lock(c.mutex);
  if (c.passThrough || c.active++ > 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  std::cout.flush();
  std::cerr.flush();
  c.cookieOut = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, writeOut, nullptr, nullptr});
  c.cookieErr = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, writeErr, nullptr, nullptr});
  if (c.cookieOut == nullptr || c.cookieErr == nullptr) {
    if (c.cookieOut) std::fclose(c.cookieOut);
    if (c.cookieErr) std::fclose(c.cookieErr);
    c.cookieOut = c.cookieErr = nullptr;
    return;  // out of memory: leave the streams as they are
  }
  setvbuf(c.cookieOut, nullptr, _IOLBF, 4096);
  setvbuf(c.cookieErr, nullptr, _IONBF, 0);
  c.savedOut = stdout;
  c.savedErr = stderr;
  stdout = c.cookieOut;
  stderr = c.cookieErr;
  c.savedCout = std::cout.rdbuf(&gCoutBuf);
  c.savedCerr = std::cerr.rdbuf(&gCerrBuf);
  c.savedClog = std::clog.rdbuf(&gCerrBuf);
}

DiagnosticsCapture::~DiagnosticsCapture() {
  Capture& c = capture();
  FILE* out = nullptr;
  FILE* err = nullptr;
  {
    const std::lock_guard<std::mutex> lock(c.mutex);
    if (c.active == 0 || --c.active > 0 || c.cookieOut == nullptr) return;
    stdout = c.savedOut;
    stderr = c.savedErr;
    std::cout.rdbuf(c.savedCout);
    std::cerr.rdbuf(c.savedCerr);
    std::clog.rdbuf(c.savedClog);
    out = c.cookieOut;
    err = c.cookieErr;
    c.cookieOut = c.cookieErr = nullptr;
  }
  // Closing flushes into take(), which locks: outside the lock.
  std::fclose(out);
  std::fclose(err);
  const std::lock_guard<std::mutex> lock(c.mutex);
  for (std::string& rest : c.partial) {
    if (!rest.empty()) c.lines.push_back(rest);
    rest.clear();
  }
}

void flushDiagnostics() {
  std::vector<std::string> lines;
  {
    Capture& c = capture();
    const std::lock_guard<std::mutex> lock(c.mutex);
    lines.swap(c.lines);
  }
  if (lines.empty()) return;
  // The caller holds the GIL. A logging handler that raises must not turn a
  // library's chatter into the call's error.
  try {
    py::object logger = py::module_::import("logging").attr("getLogger")("photoline");
    if (!logger.attr("isEnabledFor")(10).cast<bool>()) return;  // DEBUG
    for (const auto& line : lines) logger.attr("debug")("%s", py::str(PyUnicode_DecodeUTF8(line.data(), static_cast<Py_ssize_t>(line.size()), "replace"), false));
  } catch (const py::error_already_set&) {
    PyErr_Clear();
  }
}

void bindDiagnostics(py::module_& m) {
  m.def(
      "pass_diagnostics",
      [](bool on) {
        Capture& c = capture();
        const std::lock_guard<std::mutex> lock(c.mutex);
        const bool was = c.passThrough;
        c.passThrough = on;
        return was;
      },
      py::arg("on"),
      "Let what the libraries print reach the process's standard output and error as they print it (True), "
      "or send it to the logger 'photoline' at DEBUG level (False, the default). Returns the previous setting; "
      "takes effect for calls that start afterwards.");
}

}  // namespace photoline::python
