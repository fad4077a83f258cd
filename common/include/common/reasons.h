#pragma once
// Why a file cannot be read as a photo, and what a decoded photo's layout is,
// in words a retoucher understands. The same words in every command.
#include <string>

namespace photoline {

// The reason for a system error on a path: "no such file", "permission denied"...
std::string reasonForErrno(int error);

// Why the file at path is not a photo: the system's reason when it cannot be
// opened, "is a folder", or "not an image (...)" saying what the file looks
// like: "empty file", "text", "truncated JPEG", "damaged PNG", "GIF, which is
// not read"...
std::string unreadableReason(const std::string& path);

// What the first bytes of a file look like: "JPEG", "PNG", "text", "" when unknown.
std::string sniffFormat(const std::string& head);

}  // namespace photoline
