// Camera raw files through LibRaw, read by the helper program: the visible
// size and the embedded profile.
#include "image_info.h"

namespace photoline::image_info {
namespace {

constexpr int kStatusUnreadable = 5;
constexpr int kStatusEmbeddedProfile = 1;

// Status 1 and the description of an embedded profile; status 0 without one.
void embeddedProfile(const RawFacts& facts, ProfileInfo& profile) {
  if (!facts.profile.empty()) {
    profile.status = kStatusEmbeddedProfile;
    setName(profile.name, profileDescription(facts.profile.data(), facts.profile.size()));
  } else {
    profile.status = 0;
  }
}

// A file the helper could not read (it crashed, ran out of memory or time)
// counts as one LibRaw cannot open.
RawFacts rawFacts(const char* path, bool forInfo) {
  if (path == nullptr) return RawFacts{};
  return rawFactsOf(path, forInfo).value_or(RawFacts{});
}

}  // namespace

void readRawInfo(const char* path, ImageInfo& info) {
  const RawFacts facts = rawFacts(path, true);
  if (!facts.opened) {
    info.width = 0;
    info.height = 0;
    info.status = kStatusUnreadable;
    return;
  }
  info.width = facts.width;
  info.height = facts.height;
  embeddedProfile(facts, info.profile);
  info.status = 0;
}

void readRawProfile(const char* path, ProfileInfo& profile) {
  // A file LibRaw cannot open simply has no profile.
  embeddedProfile(rawFacts(path, false), profile);
}

}  // namespace photoline::image_info
