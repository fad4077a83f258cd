// Common formats through the image library, read by the helper program:
// size, sample layout, colour type, transparency and the ICC profile.
#include "image_info.h"

namespace photoline::image_info {
namespace {

constexpr int kStatusUnreadable = 5;

void storeProfile(const LibraryFacts& facts, ProfileInfo& profile) {
  if (!facts.icc.empty())
    setName(profile.name, profileDescription(facts.icc.data(), facts.icc.size()));
  profile.status = 0;
}

// A file the helper could not read (it crashed, ran out of memory or time)
// counts as one the image library cannot load.
std::optional<LibraryFacts> loaded(int format, const char* path) {
  if (path == nullptr) return std::nullopt;
  std::optional<LibraryFacts> facts = libraryFactsOf(format, path);
  if (!facts || !facts->loaded) return std::nullopt;
  return facts;
}

}  // namespace

bool readImageLibraryInfo(int format, const char* path, ImageInfo& info) {
  const std::optional<LibraryFacts> facts = loaded(format, path);
  if (!facts) {
    info.status = kStatusUnreadable;
    return false;
  }
  info.width = facts->width;
  info.height = facts->height;
  info.bitsPerPixel = facts->bitsPerPixel;
  info.channels = facts->channels;
  info.colorType = facts->colorType;
  info.transparent = facts->transparent;
  storeProfile(*facts, info.profile);
  return true;
}

void readImageLibraryProfile(int format, const char* path, ProfileInfo& profile) {
  const std::optional<LibraryFacts> facts = loaded(format, path);
  if (!facts) {
    profile.status = kStatusUnreadable;
    return;
  }
  storeProfile(*facts, profile);
}

}  // namespace photoline::image_info
