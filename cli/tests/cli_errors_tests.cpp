// Errors that say why, in the same words in every command, made from fixtures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli.h"
#include "cli_test_support.h"
#include "format_writers.h"

using photoline::testkit::readFile;
using photoline::testkit::runCli;
using photoline::testkit::samplePath;
using photoline::testkit::ScratchDir;
using photoline::testkit::writeBytes;

namespace {

// The commands that read one photo, each as it reads it.
std::vector<std::string> photoCommands() {
  // Keeps only the names present in the command table, so a build without some libraries tests the
  // commands it has. The order is that of the list here, not of the table.
  std::vector<std::string> names;
  for (const char* name : {"focus", "exposure", "border", "grade", "skin", "complexity", "bag-margins",
                           "background-rate", "plain-background"})
    for (const auto& c : photoline::cli::commandTable())
      if (name == std::string(c.name)) names.push_back(name);
  return names;
}

}  // namespace

TEST(Errors, WhyAFileIsNoPhotoInTheSameWordsForEveryCommand) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("folder.jpg"));
  writeBytes(dir.file("notes.jpg"), "Shoot list for Monday\n12 bags, 4 shoes\n");
  writeBytes(dir.file("empty.png"), "");
  // The first 300 bytes keep the JPEG signature but not the whole picture, which separates a
  // truncated photo from unrecognised data.
  writeBytes(dir.file("cut.jpg"), readFile(samplePath("rocket.jpg")).substr(0, 300));
  writeBytes(dir.file("anim.gif"), "GIF89a\x50\0\x3c\0\0\0\0;");
  writeBytes(dir.file("noise.png"), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  struct Case {
    std::string file;
    const char* reason;
  };
  const Case cases[] = {
      {"missing.jpg", "no such file"},
      {"*.jpg", "no such file"},  // a glob the shell did not expand
      {"folder.jpg", "is a folder"},
      {"notes.jpg", "not an image (text)"},
      {"empty.png", "not an image (empty file)"},
      {"cut.jpg", "not an image (truncated JPEG)"},
      {"anim.gif", "not an image photoline reads (GIF)"},
      {"noise.png", "not an image (unrecognised data)"},
  };
  // The focus command goes through all the cases, the others only through the text file and the
  // glob, which keeps the number of runs small.
  for (const auto& command : photoCommands()) {
    for (const auto& c : cases) {
      // Every reason once; every command on a text file and a glob.
      if (command != "focus" && c.file != "notes.jpg" && c.file != "*.jpg") continue;
      const std::string path = dir.file(c.file);
      const auto run = runCli({command, path});
      EXPECT_EQ(run.exitCode, 1) << command << " " << c.file;
      // Compares the whole output, spacing and final newline included. The path is inserted as it
      // stands, so it must hold no character that JSON would escape.
      EXPECT_EQ(run.out, "{\"path\": \"" + path + "\", \"error\": \"cannot read " + path + ": " + c.reason + "\"}\n")
          << command;
    }
  }
  // The batch says the same under the photo's path.
  const auto batch = runCli({"check", dir.file("notes.jpg"), dir.file("*.jpg")});
  // One bad photo makes the batch exit 1, yet each photo still gets its own line.
  EXPECT_EQ(batch.exitCode, 1);
  ASSERT_EQ(batch.lines().size(), 2u) << batch.out;
  EXPECT_EQ(batch.lines()[0]["error"].get<std::string>(), "cannot read " + dir.file("notes.jpg") + ": not an image (text)");
  EXPECT_EQ(batch.lines()[1]["error"].get<std::string>(), "cannot read " + dir.file("*.jpg") + ": no such file");
}

TEST(Errors, SystemReasonsAndLayouts) {
  using photoline::inspect::layoutError;
  using photoline::inspect::layoutOf;
  using photoline::reasonForErrno;
  EXPECT_EQ(reasonForErrno(ENOENT), "no such file");
  EXPECT_EQ(reasonForErrno(EACCES), "permission denied");
  EXPECT_EQ(reasonForErrno(EISDIR), "is a folder");
  // The wording joins sample depth and channel count: one channel is grey, three are colour, four
  // are colour with alpha.
  EXPECT_EQ(layoutOf(cv::Mat(2, 2, CV_16UC1)), "16-bit grey");
  EXPECT_EQ(layoutOf(cv::Mat(2, 2, CV_8UC4)), "8-bit colour with alpha");
  EXPECT_EQ(layoutOf(cv::Mat(2, 2, CV_32FC3)), "32-bit float colour");
  EXPECT_EQ(layoutError("border", "16-bit grey"), "16-bit grey photos are not supported by border");
  // The dots only stand for data after the eight signature bytes. P6 is the binary colour member
  // of the PNM family.
  EXPECT_EQ(photoline::sniffFormat("\x89PNG\r\n\x1a\n...."), "PNG");
  EXPECT_EQ(photoline::sniffFormat("P6\n2 2\n255\n"), "PNM");
}

TEST(Errors, PermissionDeniedWhereTheUserCannotRead) {
  // Permission bits do not stop root, so the read would succeed and the expected error would not
  // appear.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchDir dir;
  // The picture is valid, which leaves the missing permission as the only reason to fail.
  cv::imwrite(dir.file("locked.png"), cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(9)));
  std::filesystem::permissions(dir.file("locked.png"), std::filesystem::perms::none);
  const auto run = runCli({"check", dir.file("locked.png")});
  EXPECT_EQ(run.json()["error"].get<std::string>(), "cannot read " + dir.file("locked.png") + ": permission denied");
}

#if defined(PHOTOLINE_HAS_FrameSense) && defined(PHOTOLINE_HAS_BagPlacer)
// Grey and 16-bit photos get the answer their 8-bit colour form gets, in the
// commands and in the batch, instead of an OpenCV assertion.
TEST(Errors, BorderAndBagMarginsTakeGreyAnd16BitPhotos) {
  ScratchDir dir;
  cv::Mat grey(300, 400, CV_8UC1, cv::Scalar(250));
  cv::rectangle(grey, {120, 90}, {280, 230}, cv::Scalar(40), cv::FILLED);
  cv::rectangle(grey, {16, 12}, {383, 287}, cv::Scalar(30), 2);
  cv::Mat colour, wide, wideColour;
  cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
  // 257 maps 255 to 65535, the full 16-bit range, and puts the same value in both bytes: 250
  // becomes 64250, or 0xFAFA. Dividing by 257 or taking the high byte therefore both give back the
  // 8-bit sample.
  grey.convertTo(wide, CV_16U, 257);
  colour.convertTo(wideColour, CV_16U, 257);
  cv::imwrite(dir.file("colour.png"), colour);
  cv::imwrite(dir.file("grey.png"), grey);
  cv::imwrite(dir.file("grey16.png"), wide);
  cv::imwrite(dir.file("colour16.png"), wideColour);
  for (const char* command : {"border", "bag-margins"}) {
    // The 8-bit colour form sets the expected answer; the other three hold the same picture in
    // another layout.
    const auto reference = runCli({command, dir.file("colour.png")});
    ASSERT_EQ(reference.exitCode, 0) << reference.out;
    for (const char* file : {"grey.png", "grey16.png", "colour16.png"}) {
      const auto run = runCli({command, dir.file(file)});
      EXPECT_EQ(run.exitCode, 0) << command << " " << file << ": " << run.out;
      // Byte equality across different files also means that a successful answer must not contain
      // the photo's path.
      EXPECT_EQ(run.out, reference.out) << command << " " << file;
    }
  }
  const auto batch = runCli({"check", dir.file("grey16.png")});
  // Both sides are parsed and dumped again, so only the values count, not the spacing each command
  // prints.
  EXPECT_EQ(batch.json()["border"].dump(), runCli({"border", dir.file("colour.png")}).json().dump());
  EXPECT_EQ(batch.json()["bagMargins"].dump(), runCli({"bag-margins", dir.file("colour.png")}).json().dump());
  EXPECT_EQ(batch.out.find("OpenCV"), std::string::npos) << batch.out;
}
#endif

#ifdef PHOTOLINE_HAS_SharpnessProbe
// An OpenCV error that still reaches the user is said as the photo's layout.
TEST(Errors, AnOpenCvErrorNamesThePhotosLayout) {
  // With a single pixel some checks may fail and others may not, so neither the exit code nor the
  // failing checks are fixed here; only the wording of the errors that do appear is.
  ScratchDir dir;
  cv::imwrite(dir.file("tiny.png"), cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0)));
  const auto line = runCli({"check", dir.file("tiny.png")}).json();
  for (const auto& member : line.items()) {
    // Members that are plain values, such as the path, and checks that succeeded are passed over.
    if (!member.value().is_object() || !member.value().contains("error")) continue;
    const std::string error = member.value()["error"].get<std::string>();
    EXPECT_EQ(error.find("OpenCV("), std::string::npos) << member.key() << ": " << error;
    EXPECT_EQ(error.find("assert"), std::string::npos) << member.key() << ": " << error;
  }
}
#endif

// A FIFO named like a photo (as a shell glob hands it over) once held every
// command in open() for ever; a file whose bytes would wake a decoder the
// suite does not use once took the whole batch down. Both are said, and the
// good photos' lines are the bytes of a run without them.
TEST(Errors, SpecialFilesAndFormatsNotReadAreSaidAndTheBatchGoesOn) {
  ScratchDir dir;
  // Nothing ever opens the other end, so a plain blocking open for reading would wait without end.
  ASSERT_EQ(::mkfifo(dir.file("waits.png").c_str(), 0600), 0);
  // The 16 header bytes and 112 zeros put DICM at offset 128, where DICOM files carry their
  // marker, while the start reads as WebP. The explicit length 16 keeps the zero bytes inside the
  // literal.
  writeBytes(dir.file("webp-dicom.jpg"), std::string("RIFF\0\0\0\0WEBPVP8 ", 16) + std::string(112, '\0') + "DICM");
  // A header for one colour pixel, followed by its three 4-byte floats.
  writeBytes(dir.file("floats.pfm"), "PF\n1 1\n-1\n" + std::string(12, '\0'));
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"waits.png", "not a regular file"},
      {"webp-dicom.jpg", "not an image photoline reads (DICOM)"},
      {"floats.pfm", "not an image photoline reads (PFM)"},
  };
  for (const char* command : {"focus", "info"}) {
    bool built = false;
    for (const auto& known : photoline::cli::commandTable()) built = built || std::string(known.name) == command;
    if (!built) continue;  // a build of some folders only
    for (const auto& c : cases) {
      if (std::string(command) == "info" && std::string(c.file) != "waits.png") continue;  // info reads its own way
      const auto run = runCli({command, dir.file(c.file)});
      EXPECT_EQ(run.exitCode, 1) << command << " " << c.file;
      EXPECT_EQ(run.out, "{\"path\": \"" + dir.file(c.file) + "\", \"error\": \"cannot read " + dir.file(c.file) + ": " +
                             c.reason + "\"}\n")
          << command;
    }
  }
  const std::string plant = samplePath("plant.jpg"), rocket = samplePath("rocket.jpg");
  // The reference run: only the good photos, in the same order and with the same number of jobs as
  // the mixed run.
  const auto clean = runCli({"check", "-j", "2", plant, rocket});
  ASSERT_EQ(clean.exitCode, 0) << clean.err;
  // Bad files stand at positions 0, 2 and 4, so each good photo has one before and after it.
  const auto mixed = runCli({"check", "-j", "2", dir.file("waits.png"), plant, dir.file("webp-dicom.jpg"), rocket,
                             dir.file("floats.pfm")});
  EXPECT_EQ(mixed.exitCode, 1);
  const auto lines = mixed.lines();
  ASSERT_EQ(lines.size(), 5u) << mixed.err;
  EXPECT_EQ(lines[0]["error"].get<std::string>(), "cannot read " + dir.file("waits.png") + ": not a regular file");
  std::vector<std::string> text;
  // Cuts the raw output after each newline and keeps the newline. The body sets end before the
  // loop step uses it: for "a\nbc\n" the first piece is 2 long and the next starts at 2. The
  // output must end in a newline for the loop to finish.
  for (std::size_t start = 0, end; start < mixed.out.size(); start = end + 1)
    text.push_back(mixed.out.substr(start, (end = mixed.out.find('\n', start)) - start + 1));
  // Raw text is compared instead of parsed JSON, so a change in spacing or member order in the
  // good photos' lines would show too.
  EXPECT_EQ(text.at(1) + text.at(3), clean.out);
}
