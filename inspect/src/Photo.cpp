// A photo and how checks read it: each decoded form once, the same error for
// every caller, the layout in words.
#include "inspect.h"

#include <cstdio>
#include <exception>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/decode_worker.h"
#include "common/read_image.h"
#include "common/reasons.h"
#include "common/replace_file.h"

namespace photoline::inspect {

namespace {
// The last image read on this thread, for an OpenCV error that reaches main.
thread_local std::string tLastLayout;
}  // namespace

cv::Mat readImage(const std::string& path, int flags) {
  cv::Mat image;
  // In a worker process: whatever the decoder does to it, this process goes on.
  std::string why;
  bool failed = false;
  try {
    image = readImageIsolated(path, flags, &why, &failed);  // only formats the suite reads
  } catch (const cv::Exception&) {
    image.release();  // a decoder that gives up with an exception: as unreadable
  }
  // Two ways to fail: the isolated read sets `failed` and gives its own reason in `why`, while an
  // empty image without that flag, including after an OpenCV exception, gets its reason from the
  // path.
  if (failed) throw InputError("cannot read " + path + ": " + why);
  if (image.empty()) throw InputError("cannot read " + path + ": " + unreadableReason(path));
  // Set only after a successful read, so a failed one leaves the previous photo's layout in place
  // for this thread.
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
  // A 16-bit image with two channels gives "16-bit grey with alpha"; an 8-bit one with five gives
  // "8-bit 5-channel".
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
    // Asking for the layout may decode the photo a second time, as stored. Exceptions other than
    // OpenCV's pass through unchanged.
    throw InputError(photo.path() + ": " + layoutError(what, photo.layout()));
  }
}

Json checkOnPhoto(const BatchCheck& check, Photo& photo, const BatchOptions& options) {
  const auto& checks = batchChecks();
  // The stage is the check's index in the table, so the third check enters stage 2. A BatchCheck
  // held outside the table has no index and leaves the stage as it was.
  if (&check >= checks.data() && &check < checks.data() + checks.size())
    enterStage(static_cast<int>(&check - checks.data()));
  try {
    return check.onPhoto(photo, options);
  } catch (const cv::Exception&) {
    return Json{{"error", layoutError(check.key, photo.layout())}};
  } catch (const std::exception& e) {
    return Json{{"error", e.what()}};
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
  // The error is kept as text instead of leaving the lambda, because call_once would count an
  // exception as not done and the next caller would decode again.
  std::call_once(form.once, [&] {
    const int stage = enterStage(kDecodeStage);
    try {
      form.image = readImage(path_, flags);
    } catch (const std::exception& e) {
      form.error = e.what();
    }
    // Decoding often starts inside a check, so the stage that was current before it is put back.
    enterStage(stage);
  });
  if (!form.error.empty()) throw InputError(form.error);
  return form.image;
}

const cv::Mat& Photo::color() { return decode(color_, cv::IMREAD_COLOR); }

const cv::Mat& Photo::unchanged() { return decode(unchanged_, cv::IMREAD_UNCHANGED); }

const cv::Mat& Photo::eightBit() {
  // Read outside the call_once, so an unreadable photo throws its stored error here on every call.
  const cv::Mat& stored = unchanged();
  std::call_once(eightBit_.once, [&] {
    cv::Mat m = stored;
    // 65535 / 257 = 255, so full white stays full white. The result goes to a new buffer, leaving
    // the stored form intact; an 8-bit colour photo skips every step and shares its pixels with
    // that form.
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

std::string Photo::layout() {
  try {
    return layoutOf(unchanged());
  } catch (const std::exception&) {
    return "";
  }
}

struct Photo::Shared {
  std::string name;
  std::once_flag once;
  std::shared_ptr<void> value;
  std::exception_ptr error;
};

std::shared_ptr<void> Photo::sharedValue(const std::string& name,
                                         const std::function<std::shared_ptr<void>(Photo&)>& make) {
  std::shared_ptr<Shared> slot;
  {
    // The lock covers only finding or adding the slot. `make` runs after it is released, so it can
    // ask for other shared values, but never for its own name, which would enter the same
    // once_flag again.
    const std::lock_guard<std::mutex> lock(sharedMutex_);
    for (const auto& s : shared_)
      if (s->name == name) slot = s;
    if (!slot) {
      slot = std::make_shared<Shared>();
      slot->name = name;
      shared_.push_back(slot);
    }
  }
  std::call_once(slot->once, [&] {
    try {
      slot->value = make(*this);
    } catch (...) {
      slot->error = std::current_exception();
    }
  });
  if (slot->error) std::rethrow_exception(slot->error);
  return slot->value;
}

}  // namespace photoline::inspect
