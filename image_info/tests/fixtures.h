#pragma once
// What the image-facts tests share: the exports called on narrow paths, a
// stand-in exiftool, and small files of the formats whose library loaders
// run away on damage.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "PictureFacts/PictureFacts.h"
#include "format_writers.h"
#include "test_support.h"

namespace photoline::image_info::fixtures {

// The shared test kit's names come with these.
using namespace testkit;

ImageInfo facts(const std::string& path);
ProfileInfo profileOf(const std::string& path);
int formatFromExtensionOf(const std::string& path);
std::u16string nameOf(const ProfileInfo& profile);

// The description Little CMS gives its own sRGB profile.
std::u16string builtInSrgbName();

// Every field but the size as in an initial record, to check the fields a
// route must leave alone.
void expectInitialExceptSize(const ImageInfo& info);

// The record of a file a route cannot read: status 5, both sizes `size` (-1
// on the image routes, 0 on the raw routes), every other field initial.
void expectUnreadable(const ImageInfo& info, int size = -1);

// The facts of these bytes, written to a file of this name in dir.
ImageInfo factsOfBytes(const testkit::ScratchDir& dir, const std::string& name, const Bytes& bytes);

// A stand-in for exiftool on the search path: it records its arguments and
// prints a chosen answer, so a test sees whether and how the guess ran.
class FakeExiftool {
 public:
  FakeExiftool();
  FakeExiftool(const FakeExiftool&) = delete;
  FakeExiftool& operator=(const FakeExiftool&) = delete;

  void answer(const std::string& text);
  bool ran() const;
  std::vector<std::string> args() const;

 private:
  testkit::ScratchDir dir_;
  std::optional<testkit::ScopedEnv> path_;
};

extern const char* const kSrgbAnswer;
extern const char* const kAdobeAnswer;

// A 24-bit BMP whose info header is the 124-byte V5 form.
Bytes bmpV5(const cv::Mat& image);

// Bytes that look like nothing in particular, the same on every run.
Bytes noise(std::size_t count);

// A Photoshop file of 8-bit samples, grey (1 channel) or RGB (3), with no
// resources or layers: raw planes, or PackBits rows behind their table of
// byte counts. A packed row is a short literal run, then repeated bytes. The
// large form (version 2) has an 8-byte layer section length and 4-byte counts.
Bytes psdFile(int width, int height, int channels, bool packed, bool large = false);

// An X11 bitmap, 8 pixels to a byte.
std::string xbmText(int width, int height);

// A version 2 PICT holding one DirectBitsRect of 32-bit pixels, each row one
// colour, packed plane by plane in PackBits runs (width 2 to 62, so a row's
// byte count takes one byte).
Bytes pictFile(int width, int height);

// A Commodore 64 Koala Painter picture: its load address, 8000 bytes of
// bitmap, 1000 + 1000 of colours and the background colour.
Bytes koalaFile();

// A Photo CD image pack just long enough for its 768 x 512 base image: the
// image-pack mark at 0x800, the base image's luma and chroma rows from 0x30000.
Bytes pcdFile();

Bytes firstBytes(const Bytes& bytes, std::size_t count);

}  // namespace photoline::image_info::fixtures
