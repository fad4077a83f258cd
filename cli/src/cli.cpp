#include "cli.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include <opencv2/imgcodecs.hpp>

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

int Args::intValue(const std::string& name, int fallback) const {
  const auto v = value(name);
  if (!v) return fallback;
  try {
    std::size_t used = 0;
    const long n = std::stol(*v, &used);
    if (used != v->size() || n < INT32_MIN || n > INT32_MAX) throw std::invalid_argument("range");
    return static_cast<int>(n);
  } catch (const std::exception&) {
    throw UsageError("--" + name + " needs a whole number, not '" + *v + "'");
  }
}

cv::Mat readImage(const std::string& path, int flags) {
  cv::Mat image = cv::imread(path, flags);
  if (image.empty()) throw InputError("cannot read image: " + path);
  return image;
}

void createFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw InputError("cannot create folder " + dir + ": " + ec.message());
}

void writeImage(const std::string& path, const cv::Mat& image) {
  std::string why;
  if (!replaceImageFile(path, image, {}, &why)) throw InputError(why);
}

const cv::Mat& Photo::decode(Decoded& form, int flags) {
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

void emit(const Json& value) { writeJsonLine(value.dump()); }

void printUsage(const Command& command) {
  std::cerr << "usage: photoline " << command.name << " " << command.usage << "\n  " << command.summary << "\n";
}

}  // namespace photoline::cli
