// photoline info: size, sample layout and colour-profile name of an image file;
// photoline profile: the colour-profile name alone.
#include <cerrno>
#include <cstdio>

#include "PictureFacts/PictureFacts.h"
#include "command.h"
#include "common/file_reader.h"
#include "common/paths.h"
#include "common/reasons.h"

namespace photoline::cli {
namespace {

// Reports facts about an image file for two subcommands, info and profile, which share one path.
// requireReadable turns a file that cannot be opened into an InputError, the library then reads
// the file by its wide path, withDecodeError adds a reason when the status says undecodable, and
// emitRecord prints the record and picks the exit code. A file that cannot be opened thus gives no
// record, while one that cannot be decoded gives a record and kExitInputError.
Json profileJson(const ProfileInfo& profile) {
  // The second argument is the number of elements in the name array, not its size in bytes. The
  // division is right only while name is a true array; with a pointer it would yield a meaningless
  // count.
  return Json{{"status", profile.status},
              {"name", utf16ToUtf8(profile.name, sizeof profile.name / sizeof profile.name[0])}};
}

// The one status that withDecodeError acts on. The key texts of both commands quote the same
// number, so they have to change with it.
constexpr int kStatusUndecodable = 5;

// A file that cannot be opened at all is an input error of the command; a
// FIFO, socket or device is refused before anything could wait on it.
void requireReadable(const std::string& path) {
  // Opened only to probe the path. The reader is gone when this function returns, before the
  // library opens the file for itself.
  const FileReader f(path);
  // Tested ahead of the error code, so that a device or FIFO gets this wording and not a system
  // error text.
  if (f.notRegular()) throw InputError("cannot read " + path + ": not a regular file");
  // EISDIR is passed over, so a path that fails in this way still goes on to the library call and
  // gets a record.
  if (!f && f.error() != EISDIR) throw InputError("cannot read " + path + ": " + reasonForErrno(f.error()));
}

// A file the library cannot decode keeps its record (status 5) and says why.
Json withDecodeError(Json record, const std::string& path) {
  // Looks at the outermost status only. Other codes, such as 1 for a camera raw file, return the
  // record unchanged.
  if (record["status"] != kStatusUndecodable) return record;
  record["error"] = "cannot read " + path + ": " + unreadableReason(path);
  return record;
}

// The exit code depends on the presence of the error key, not on the status. A record must
// therefore carry that key only for a failure; with status 5 it is printed in full first and
// kExitInputError is returned afterwards.
int emitRecord(const Json& record) {
  emit(record);
  return record.contains("error") ? kExitInputError : kExitOk;
}

Json infoJson(const std::string& path) {
  std::wstring wide = widenPath(path);
  const ImageInfo info = GetPictureFacts(wide.data());
  // Two statuses end up in this record: the file's own at the top level and the profile's inside
  // profile. Only the top one decides whether an error is added.
  return withDecodeError(Json{{"width", info.width},
                              {"height", info.height},
                              {"channels", info.channels},
                              {"interlace", info.interlace},
                              {"jpegProbeValue", info.jpegProbeValue},
                              {"bitDepth", info.bitDepth},
                              {"bitsPerPixel", info.bitsPerPixel},
                              {"reserved1", info.reserved1},
                              {"colorType", info.colorType},
                              {"profile", profileJson(info.profile)},
                              {"reserved2", info.reserved2},
                              {"transparent", info.transparent},
                              {"status", info.status}}, path);
}

int runInfo(const Args& args) {
  requireReadable(args.positional[0]);
  return emitRecord(infoJson(args.positional[0]));
}

int runProfile(const Args& args) {
  requireReadable(args.positional[0]);
  std::wstring wide = widenPath(args.positional[0]);
  // Here the profile's status is the top-level one, so withDecodeError applies to it directly.
  return emitRecord(withDecodeError(profileJson(ProfileName(wide.data())), args.positional[0]));
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and the list is ready even if it is asked for while other files' globals are still being
// initialised. It stands outside the unnamed namespace, so other source files can use the same
// list.
const std::vector<OutputKey>& profileKeys() {
  static const std::vector<OutputKey> keys{
      {"status", "integer", "0 done (also without a profile); 1 a camera raw file with an embedded profile; 5 the "
                            "file cannot be decoded (then \"error\" says why and the exit code is 1)"},
      {"name", "string", "description of the colour profile, e.g. \"sRGB IEC61966-2.1\"; \"\" when there is none"},
      {"error", "string", "only with status 5: why the file cannot be decoded", {}, true}};
  return keys;
}

// The nested list under profile describes the inner object that profileJson builds. The error key
// is marked optional because withDecodeError adds it only for an undecodable file.
Command infoCommand() {
  return {"info", "FILE", "size, sample layout, transparency and colour-profile name of an image file", {}, 1, 1,
          runInfo,
          {{"width", "integer", "pixels (-1 when unknown)"},
           {"height", "integer", "pixels (-1 when unknown)"},
           {"channels", "integer", "samples per pixel (-1 when unknown)"},
           {"interlace", "integer", "PNG: 0 not interlaced, 1 Adam7; -1 for other formats"},
           {"jpegProbeValue", "integer", "JPEG coding process: 0 baseline, 1 extended, 2 progressive, 3 lossless; -1 "
                                         "not a JPEG or no frame header"},
           {"bitDepth", "integer", "bits per sample where the reader gives it (PNG), else -1"},
           {"bitsPerPixel", "integer", "bits per pixel (-1 when unknown)"},
           {"reserved1", "integer", "always -1"},
           {"colorType", "integer", "PNG: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha; other formats: "
                                    "0 min-is-white, 1 min-is-black, 2 RGB, 3 palette, 4 RGB with alpha, 5 CMYK; -1 "
                                    "unknown"},
           {"profile", "object", "the colour profile (see photoline profile)",
            {{"status", "integer", "as in photoline profile"}, {"name", "string", "profile description, or \"\""}}},
           {"reserved2", "integer", "always -1"},
           {"transparent", "boolean", "true when the file has transparency"},
           {"status", "integer", "0 done; 5 the file cannot be decoded (the record holds what was known, \"error\" "
                                 "says why, exit code 1)"},
           {"error", "string", "only with status 5: why the file cannot be decoded", {}, true}},
          "Reads the file itself (FreeImage, libpng, LibRaw by extension) and asks exiftool for the colour space of "
          "an RGB file without a profile; exiftool's lines go to standard error.",
          "  $ photoline info rocket.jpg\n  {\"width\": 640, \"height\": 427, \"channels\": 3, \"interlace\": -1, "
          "\"jpegProbeValue\": 0, \"bitDepth\": -1, \"bitsPerPixel\": 24, \"reserved1\": -1, \"colorType\": 2, "
          "\"profile\": {\"status\": 0, \"name\": \"Adobe RGB (1998)\"}, \"reserved2\": -1, \"transparent\": "
          "false, \"status\": 0}"};
}

// Takes its output keys from profileKeys, so the list exists once.
Command profileCommand() {
  return {"profile", "FILE", "colour-profile name of an image file", {}, 1, 1, runProfile, profileKeys(), "",
          "  $ photoline profile astronaut.png\n  {\"status\": 0, \"name\": \"sRGB IEC61966-2.1\"}"};
}

const CommandRegistration kInfoCommand{150, infoCommand};
const CommandRegistration kProfileCommand{160, profileCommand};

}  // namespace photoline::cli
