/*
 * Gives the photo commands their shared plumbing: option lookup, number parsing, image reading,
 * error wording and JSON lines. A Photo decodes its file on first use, once per form, and keeps
 * either the image or the error text, so later calls get the same pixels or the same failure.
 * eightBit() converts the stored form instead of reading the file again. onPhoto and checkOnPhoto
 * both word an OpenCV error from the photo's layout; the first throws it on, the second returns it
 * as a value.
 */
#include "cli.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/read_image.h"
#include "common/replace_file.h"
#include "output.h"

namespace photoline::cli {

bool Args::flag(const std::string& name) const {
  for (const auto& f : flags)
    if (f == name) return true;
  return false;
}

std::optional<std::string> Args::value(const std::string& name) const {
  const auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

std::optional<long long> parseWholeNumber(const std::string& text) {
  std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  // An empty text and a lone "-" leave no digit and are refused. The limit of 18 digits, leading
  // zeros included, keeps n at or below 999999999999999999, so the sum below cannot overflow.
  if (i == text.size() || text.size() - i > 18) return std::nullopt;
  long long n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    n = n * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -n : n;
}

// Both limits are inclusive. The fallback is returned as it is, without a range test, so the
// caller must pass one that fits.
int Args::intValue(const std::string& name, int fallback, int min, int max) const {
  const auto v = value(name);
  if (!v) return fallback;
  const auto n = parseWholeNumber(*v);
  if (n && *n >= min && *n <= max) return static_cast<int>(*n);
  std::string range = max == INT_MAX ? "a whole number of at least " + std::to_string(min)
                                     : "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  throw UsageError("--" + name + " must be " + range + ", not '" + *v + "'");
}

namespace {
// The last image read on this thread, for an OpenCV error that reaches main.
thread_local std::string tLastLayout;
}  // namespace

cv::Mat readImage(const std::string& path, int flags) {
  cv::Mat image;
  try {
    image = photoline::imreadOrEmpty(path, flags);  // never a DICOM file, whose decoder can abort
  } catch (const cv::Exception&) {
    image.release();  // a decoder that gives up with an exception: as unreadable
  }
  if (image.empty()) throw InputError("cannot read " + path + ": " + unreadableReason(path));
  // Set only after a successful read: a failed one leaves the layout of the image before it.
  tLastLayout = layoutOf(image);
  return image;
}

const std::string& lastReadLayout() { return tLastLayout; }

std::string layoutOf(const cv::Mat& image) {
  std::string depth;
  switch (image.depth()) {
    case CV_8U: depth = "8-bit"; break;
    case CV_8S: depth = "8-bit signed"; break;
    case CV_16U: depth = "16-bit"; break;
    case CV_16S: depth = "16-bit signed"; break;
    case CV_32S: depth = "32-bit integer"; break;
    case CV_32F: depth = "32-bit float"; break;
    default: depth = "64-bit float"; break;
  }
  switch (image.channels()) {
    case 1: return depth + " grey";
    case 2: return depth + " grey with alpha";
    case 3: return depth + " colour";
    case 4: return depth + " colour with alpha";
    default: return depth + " " + std::to_string(image.channels()) + "-channel";
  }
}

std::string layoutError(const std::string& what, const std::string& layout) {
  if (layout.empty()) return what + " could not process this photo";
  return layout + " photos are not supported by " + what;
}

Json onPhoto(const char* what, Photo& photo, const std::function<Json()>& body) {
  try {
    return body();
  } catch (const cv::Exception&) {
    throw InputError(photo.path() + ": " + layoutError(what, photo.layout()));
  }
}

// With one input, "a b" writes to b and "a -o c" to c, while "a b -o c" names two outputs and is
// refused.
std::string outputPath(const Args& args, std::size_t inputs) {
  const auto option = args.value("output");
  const std::size_t n = args.positional.size();
  if (option && n == inputs) return *option;
  if (!option && n == inputs + 1) return args.positional.back();
  if (option && n > inputs) throw UsageError("the output is given twice (-o and as an argument)");
  throw UsageError(n < inputs ? "too few arguments" : "missing output file");
}

Json checkOnPhoto(const BatchCheck& check, Photo& photo, const BatchOptions& options) {
  try {
    // Has to come before std::exception, its base class, or OpenCV's own text would be reported
    // instead of the layout.
    return check.onPhoto(photo, options);
  } catch (const cv::Exception&) {
    return Json::object().set("error", layoutError(check.key, photo.layout()));
  } catch (const std::exception& e) {
    return Json::object().set("error", e.what());
  }
}

void createFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw InputError("cannot create folder " + dir + ": " + reasonForErrno(ec.value()));
}

void writeImage(const std::string& path, const cv::Mat& image) {
  std::string why;
  if (!replaceImageFile(path, image, {}, &why)) throw InputError(why);
}

const cv::Mat& Photo::decode(Decoded& form, int flags) {
  // The error is kept as text inside the call: an exception that left it would not count as done,
  // and the next caller would decode the file again.
  std::call_once(form.once, [&] {
    try {
      form.image = readImage(path_, flags);
    } catch (const std::exception& e) {
      form.error = e.what();
    }
  });
  if (!form.error.empty()) throw InputError(form.error);
  return form.image;
}

const cv::Mat& Photo::color() { return decode(color_, cv::IMREAD_COLOR); }

const cv::Mat& Photo::unchanged() { return decode(unchanged_, cv::IMREAD_UNCHANGED); }

const cv::Mat& Photo::eightBit() {
  // Stays outside the call_once below, so an unreadable photo throws here on every call and
  // eightBit_ needs no error text.
  const cv::Mat& stored = unchanged();
  std::call_once(eightBit_.once, [&] {
    cv::Mat m = stored;
    // 65535 / 257 is 255, so the full 16-bit range maps onto 0 to 255. The result goes into a new
    // buffer; the stored image that m shared until now is not changed.
    if (m.depth() == CV_16U) m.convertTo(m, CV_8U, 1.0 / 257.0);
    if (m.channels() == 1) {
      cv::cvtColor(m, m, cv::COLOR_GRAY2BGR);
    } else if (m.channels() == 2) {  // grey with alpha: the grey in all three colour bytes
      cv::Mat planes[2];
      cv::split(m, planes);
      const cv::Mat bgra[4] = {planes[0], planes[0], planes[0], planes[1]};
      cv::merge(bgra, 4, m);
    }
    eightBit_.image = m;
  });
  return eightBit_.image;
}

// Called while another error is being handled, so a failed read gives an empty text, for which
// layoutError has its own wording.
std::string Photo::layout() {
  try {
    return layoutOf(unchanged());
  } catch (const std::exception&) {
    return "";
  }
}

void emit(const Json& value) { writeJsonLine(value.dump()); }

void printUsage(const Command& command) {
  std::cerr << "usage: photoline " << command.name << " " << command.usage << "\n"
            << "Try 'photoline " << command.name << " --help' for every option and output key.\n";
}

}  // namespace photoline::cli
