#pragma once
#include <string>

#include <opencv2/core.hpp>

namespace photoline {

// cv::imread that never throws: a file whose header OpenCV refuses (a size out
// of range) or whose decoding runs out of memory reads as empty, like a file
// that cannot be decoded; why, when given, then holds OpenCV's reason. A file
// OpenCV would give to its DICOM decoder is not read at all (why: "DICOM files
// are not read"): GDCM aborts the process on damaged ones.
cv::Mat imreadOrEmpty(const std::string& path, int flags, std::string* why = nullptr);

}  // namespace photoline
