// The reply in which the decoding helper hands a record back.
#include <cstring>

#include "picture_intake.h"

namespace photoline::picture_intake {
namespace {

// Not zero-terminated: sizeof is 4, and with four 4-byte numbers the head comes to
// kReplyHeadBytes, 20.
constexpr char kTag[4] = {'P', 'I', 'R', '1'};

// Low byte first whatever the machine's own order: 300 (0x12C) goes out as 2C 01 00 00.
void putInt(std::string& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

std::int32_t intAt(const unsigned char* bytes) {
  const std::uint32_t v = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
                          (std::uint32_t{bytes[3]} << 24);
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::string replyHead(const ImageData& image) {
  std::string head(kTag, sizeof kTag);
  // A record without an image is sent as four zeros, the one form parseReplyHead accepts as empty.
  const bool holds = holdsImage(&image);
  putInt(head, holds ? image.width : 0);
  putInt(head, holds ? image.height : 0);
  putInt(head, holds ? image.channels : 0);
  putInt(head, holds ? image.transparency : 0);
  return head;
}

std::optional<ReplyLayout> parseReplyHead(const unsigned char (&head)[kReplyHeadBytes]) {
  if (std::memcmp(head, kTag, sizeof kTag) != 0) return std::nullopt;
  ReplyLayout layout;
  layout.shape.width = intAt(head + 4);
  layout.shape.height = intAt(head + 8);
  layout.shape.channels = intAt(head + 12);
  layout.shape.transparency = intAt(head + 16);
  const ImageData& s = layout.shape;
  // pixelBytes stays 0 here, so no pixels may follow the head.
  if (s.width == 0 && s.height == 0 && s.channels == 0 && s.transparency == 0) return layout;  // no image
  if (s.width <= 0 || s.height <= 0 || (s.channels != 3 && s.channels != 4) ||
      (s.transparency != 0 && s.transparency != 1))
    return std::nullopt;
  // The first factor is widened so that the product is formed in 64 bits: 40000 x 40000 x 4 is
  // 6,400,000,000, past 32 bits. Positive 32-bit sides with at most 4 channels cannot overflow it.
  layout.pixelBytes = std::uint64_t{static_cast<std::uint32_t>(s.width)} * static_cast<std::uint32_t>(s.height) *
                      static_cast<std::uint32_t>(s.channels);
  return layout;
}

}  // namespace photoline::picture_intake
