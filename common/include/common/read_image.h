#pragma once
#include <string>

#include <opencv2/core.hpp>

namespace photoline {

// cv::imread that never throws: a file whose header OpenCV refuses (a size out
// of range) or whose decoding runs out of memory reads as empty, like a file
// that cannot be decoded; why, when given, then holds OpenCV's reason. Only a
// regular file whose leading bytes sniff as a format the suite reads reaches a
// decoder (see common/image_sniff.h); anything else reads as empty with the
// reason ("not a regular file", "DICOM files are not read", "not an image
// photoline reads (PFM)"). The file decoded is the one sniffed, also when the
// path is replaced meanwhile.
cv::Mat imreadOrEmpty(const std::string& path, int flags, std::string* why = nullptr);

}  // namespace photoline
