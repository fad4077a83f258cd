#include "format_writers.h"

#include <fstream>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <opencv2/imgcodecs.hpp>

#include "test_support.h"

namespace photoline::testkit {

bool writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

Bytes bytesOf(const std::string& path) {
  const std::string s = readFile(path);
  return Bytes(s.begin(), s.end());
}

Bytes encode(const std::string& ext, const cv::Mat& image, const std::vector<int>& params) {
  std::vector<unsigned char> out;
  EXPECT_TRUE(cv::imencode(ext, image, out, params));
  return out;
}

cv::Mat gradient(int width, int height, int type) {
  cv::Mat m(height, width, type);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < m.channels(); ++c) {
        const int v = (x * 7 + y * 3 + c * 50) % 256;
        if (m.depth() == CV_8U) m.ptr<unsigned char>(y)[x * m.channels() + c] = static_cast<unsigned char>(v);
        if (m.depth() == CV_16U) m.ptr<unsigned short>(y)[x * m.channels() + c] = static_cast<unsigned short>(v * 257);
        if (m.depth() == CV_32F) m.ptr<float>(y)[x * m.channels() + c] = static_cast<float>(v) / 255.0f;
      }
  return m;
}

Bytes iccProfile(const wchar_t* description) {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (description != nullptr) {
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetWide(mlu, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
  }
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

Bytes withApp2(const Bytes& jpeg, const std::vector<Bytes>& payloads) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (const auto& p : payloads) {
    const std::size_t length = p.size() + 2;
    out.insert(out.end(), {0xFF, 0xE2, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
    out.insert(out.end(), p.begin(), p.end());
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

Bytes iccChunk(const Bytes& icc, std::size_t from, std::size_t to, int sequence, int count) {
  Bytes p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, static_cast<unsigned char>(sequence),
             static_cast<unsigned char>(count)};
  p.insert(p.end(), icc.begin() + static_cast<long>(from), icc.begin() + static_cast<long>(to));
  return p;
}

}  // namespace photoline::testkit
