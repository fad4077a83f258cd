#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <sched.h>
#include "common/cpus.h"
#include "common/display.h"
#include "common/flatten_alpha.h"
#include "common/paths.h"
#include "common/replace_file.h"
#include "common/run_program.h"
#include "common/temp_file.h"
#include "bad_images.h"
#include "common/read_image.h"
#include "test_support.h"

using namespace photoline;

TEST(Paths, NarrowRefusesAPathOneByteTooLong) {
  // "abcd" needs five bytes with its terminator.
  char buf[8];
  EXPECT_TRUE(narrowPath(L"abcd", buf, 5));
  EXPECT_STREQ(buf, "abcd");
  EXPECT_FALSE(narrowPath(L"abcd", buf, 4));
  EXPECT_STREQ(buf, "");
  // Multi-byte characters count in bytes: U+00E9 takes two.
  EXPECT_TRUE(narrowPath(L"\u00e9", 3).has_value());
  EXPECT_FALSE(narrowPath(L"\u00e9", 2).has_value());
  EXPECT_FALSE(narrowPath(nullptr, 10).has_value());
}

TEST(Paths, NarrowAndWidenRoundTripNonAscii) {
  const std::wstring wide = L"/tmp/caf\u00e9 \u6f22\u5b57/\U0001F4F7 \"photo\".jpg";
  const auto narrow = narrowPath(wide.c_str(), 255);
  ASSERT_TRUE(narrow.has_value());
  EXPECT_EQ(*narrow, "/tmp/caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97/\xf0\x9f\x93\xb7 \"photo\".jpg");
  EXPECT_EQ(widenPath(*narrow), wide);
  // A lone surrogate is not a character: refused rather than mangled.
  const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xD800), 0};
  EXPECT_FALSE(narrowPath(bad, 255).has_value());
}

TEST(Paths, BytesThatAreNoUtf8SurviveTheWideForm) {
  struct Case {
    const char* bytes;
    std::wstring wide;
  };
  const Case cases[] = {
      {"photo\xff.png", L"photo\xdcff.png"},
      {"a\xc3", L"a\xdcc3"},                           // cut off
      {"\xc3\xa9\xe9", L"\u00e9\xdce9"},               // one character, one Latin-1 byte
      {"\xc0\xaf", L"\xdcc0\xdcaf"},                    // overlong '/'
      {"\xed\xb3\xbf", L"\xdced\xdcb3\xdcbf"},          // an encoded surrogate is bytes too
      {"\xf4\x90\x80\x80", L"\xdcf4\xdc90\xdc80\xdc80"},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(widenPath(c.bytes), c.wide);
    EXPECT_EQ(narrowPath(c.wide.c_str(), 64), std::optional<std::string>(c.bytes));
  }
  // An escaped byte takes one byte of the limit.
  EXPECT_TRUE(narrowPath(L"a\xdcff", 3).has_value());
  EXPECT_FALSE(narrowPath(L"a\xdcff", 2).has_value());
  // Surrogates that escape no byte (high ones, U+DC00..U+DC7F, U+DD00 on) are refused.
  for (const wchar_t bad : {0xD800, 0xDBFF, 0xDC00, 0xDC7F, 0xDD00, 0xDFFF, 0x110000}) {
    const wchar_t path[] = {L'a', bad, 0};
    EXPECT_FALSE(narrowPath(path, 64).has_value()) << std::hex << static_cast<unsigned>(bad);
  }
}

TEST(Paths, Utf16NamesAsUtf8) {
  struct Case {
    std::u16string units;
    std::size_t capacity;
    std::string utf8;
  };
  const Case cases[] = {
      {u"sRGB IEC61966-2.1", 64, "sRGB IEC61966-2.1"},
      {u"caf\u00e9 \u20ac", 64, "caf\xc3\xa9 \xe2\x82\xac"},
      {u"\U0001F600!", 64, "\xf0\x9f\x98\x80!"},                    // a surrogate pair is one character
      {std::u16string{u'a', char16_t(0xD800), u'b'}, 64, "a\xef\xbf\xbd" "b"},  // a lone high surrogate
      {std::u16string{char16_t(0xDC00)}, 64, "\xef\xbf\xbd"},        // a lone low surrogate
      {std::u16string{char16_t(0xD83D), char16_t(0xDE00)}, 1, "\xef\xbf\xbd"},  // the pair cut by the capacity
      {u"abcdef", 3, "abc"},                                          // no terminator within the capacity
  };
  for (const Case& c : cases) {
    std::u16string units = c.units;
    units.push_back(0);
    EXPECT_EQ(photoline::utf16ToUtf8(units.data(), c.capacity), c.utf8) << c.utf8;
  }
}

TEST(Paths, JoinAndFileName) {
  EXPECT_EQ(joinPath("/out", "result1_a.jpg"), "/out/result1_a.jpg");
  EXPECT_EQ(joinPath("/out/", "a"), "/out/a");
  EXPECT_EQ(fileNameOf("C:\\photos\\shoe.jpg"), "shoe.jpg");
  EXPECT_EQ(fileNameOf("/a/b\\c/d.png"), "d.png");
  EXPECT_EQ(fileNameOf("plain.png"), "plain.png");
}

TEST(FlattenAlpha, TransparentHalfAndOpaque) {
  cv::Mat in(1, 3, CV_8UC4);
  in.at<cv::Vec4b>(0, 0) = {10, 20, 30, 0};
  in.at<cv::Vec4b>(0, 1) = {255, 100, 1, 128};
  in.at<cv::Vec4b>(0, 2) = {255, 100, 1, 255};
  const cv::Mat out = flattenAlpha(in);
  ASSERT_EQ(out.type(), CV_8UC3);
  EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
  // 255 * (128/255) = 128.000...01 -> 128; 100 * 0.50196 = 50.19 -> 50; 1 * 0.50196 -> 0
  EXPECT_EQ(out.at<cv::Vec3b>(0, 1), cv::Vec3b(128, 50, 0));
  EXPECT_EQ(out.at<cv::Vec3b>(0, 2), cv::Vec3b(255, 100, 1));
}

TEST(RunProgram, ArgumentWithBlanksAndQuotesArrivesWhole) {
  auto out = TempFile::create("photoline-run-");
  ASSERT_TRUE(out.has_value());
  RunOptions options;
  options.stdoutFile = out->path();
  options.environment = {{"PHOTOLINE_PROBE", "a b"}};
  const std::string tricky = "two words \"quoted\" 'single' $HOME; rm -rf x";
  const RunResult r = runProgram({"sh", "-c", "printf '%s|%s|%s' \"$#\" \"$1\" \"$PHOTOLINE_PROBE\"", "sh", tricky},
                                 options);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(testkit::readFile(out->path()), "1|" + tricky + "|a b");
}

TEST(RunProgram, ExitCodeAndMissingProgram) {
  EXPECT_EQ(runProgram({"sh", "-c", "exit 3"}).exitCode, 3);
  const RunResult missing = runProgram({"photoline-no-such-program"});
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.succeeded());
  EXPECT_NE(missing.error.find("photoline-no-such-program"), std::string::npos);
  EXPECT_FALSE(runProgram({}).started);
}

TEST(RunProgram, AHungProgramAndWhatItStartedAreStoppedAtTheDeadline) {
  testkit::ScratchDir dir;
  // The program leaves a child of its own behind, which must die with it.
  const std::string marker = dir.file("grandchild-ran");
  const RunResult hung = runProgram({"sh", "-c", "(sleep 1; touch \"$1\") & sleep 30", "sh", marker},
                                    [] { RunOptions o; o.timeoutSeconds = 0.3; return o; }());
  EXPECT_TRUE(hung.started);
  EXPECT_TRUE(hung.timedOut);
  EXPECT_FALSE(hung.succeeded());
  EXPECT_NE(hung.error.find("sh timed out after 0.3 s"), std::string::npos) << hung.error;
  // A quick program is not held up by its deadline, and the variable sets the default.
  {
    testkit::ScopedEnv timeout("PHOTOLINE_PROGRAM_TIMEOUT", "1");
    EXPECT_EQ(programTimeoutSeconds(), 1);
    const RunResult quick = runProgram({"sh", "-c", "exit 4"});
    EXPECT_FALSE(quick.timedOut);
    EXPECT_EQ(quick.exitCode, 4);
    const RunResult slow = runProgram({"sleep", "30"});
    EXPECT_TRUE(slow.timedOut);
  }
  for (const char* ignored : {"0", "-5", "ten", "1e999", ""}) {
    testkit::ScopedEnv timeout("PHOTOLINE_PROGRAM_TIMEOUT", ignored);
    EXPECT_EQ(programTimeoutSeconds(), kDefaultProgramTimeoutSeconds) << ignored;
  }
  // Over two seconds since the start, well past the grandchild's one: it was killed with the group.
  sleep(1);
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST(TempFile, UniqueNamesRemovedAtScopeEnd) {
  std::string kept;
  {
    auto a = TempFile::create("photoline-t-", ".txt");
    auto b = TempFile::create("photoline-t-", ".txt");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->path(), b->path());
    EXPECT_EQ(a->path().substr(a->path().size() - 4), ".txt");
    kept = a->path();
    EXPECT_EQ(access(kept.c_str(), F_OK), 0);
  }
  EXPECT_NE(access(kept.c_str(), F_OK), 0);
  EXPECT_FALSE(TempFile::create("x", "", "/nonexistent-folder-photoline").has_value());
}

TEST(Display, NoDisplayMeansNoWindow) {
  // The test runner clears DISPLAY: showing and waiting must return at once.
  ASSERT_FALSE(displayAvailable());
  showWindow("never", cv::Mat(2, 2, CV_8UC3, cv::Scalar::all(0)));
  EXPECT_EQ(waitKeyIfDisplay(0), -1);
}

namespace {
bool mapped(const std::string& library) {
  return testkit::readFile("/proc/self/maps").find(library) != std::string::npos;
}
}  // namespace

// Nothing links OpenCV's display module: it is mapped only once a window is
// to be shown, and then its two calls are found.
TEST(Display, DisplayModuleLoadsOnlyWhenAsked) {
  showWindow("never", cv::Mat(2, 2, CV_8UC3, cv::Scalar::all(0)));
  EXPECT_FALSE(mapped("libopencv_highgui"));
  EXPECT_FALSE(mapped("libQt"));
  EXPECT_TRUE(loadDisplayModule());
  EXPECT_TRUE(mapped("libopencv_highgui"));
}

TEST(ReplaceFile, ReplacesWholeKeepsModeAndLeavesNoScratch) {
  testkit::ScratchDir dir;
  const std::string path = dir.file("verdict.json");
  ASSERT_TRUE(replaceFile(path, "first"));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(replaceFile(path, "second, longer"));
  EXPECT_EQ(testkit::readFile(path), "second, longer");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A symlink at the path is replaced, not written through.
  const std::string target = dir.file("target");
  const std::string link = dir.file("link.json");
  ASSERT_TRUE(replaceFile(target, "untouched"));
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_TRUE(replaceFile(link, "new"));
  EXPECT_EQ(testkit::readFile(target), "untouched");
  EXPECT_EQ(testkit::readFile(link), "new");
  // A folder that does not exist: refused, nothing made.
  EXPECT_FALSE(replaceFile(dir.file("missing/x.json"), "x"));
  EXPECT_FALSE(replaceFile("", "x"));
  // Only the three files remain: no scratch left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 3);
}

// Every way a write can fail leaves the earlier file as it was, no scratch
// file, and a reason.
TEST(ReplaceFile, FailedWritesChangeNothingAndSayWhy) {
  testkit::ScratchDir dir;
  const std::string plain = dir.file("plain");
  ASSERT_TRUE(replaceFile(plain, "a file"));
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"missing folder", dir.file("missing/x.json"), "No such file or directory"},
      {"under a regular file", plain + "/x.json", "Not a directory"},
      // A device is written in place, never replaced by a file.
      {"device that is full", "/dev/full", "No space left on device"},
  };
  testkit::TmpfsMount full("size=64k");
  testkit::TmpfsMount readOnly("ro,size=64k");
  if (full.available()) {
    ASSERT_TRUE(replaceFile(full.file("old.json"), "the previous result"));
    ASSERT_TRUE(testkit::fillFilesystem(full.path()));
    cases.push_back({"full disk", full.file("old.json"), "No space left on device"});
  } else {
    std::printf("full-disk case not run: %s\n", full.why().c_str());
  }
  if (readOnly.available()) cases.push_back({"read-only filesystem", readOnly.file("x.json"), "Read-only file system"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool device = c.path.rfind("/dev/", 0) == 0;  // reading /dev/full never ends
    const std::string before = device ? "" : testkit::readFile(c.path);
    std::string why;
    EXPECT_FALSE(replaceFile(c.path, std::string(100000, 'n'), &why));
    EXPECT_EQ(why, "cannot write " + c.path + ": " + c.reason);
    if (!device) {
      EXPECT_EQ(testkit::readFile(c.path), before);
    }
  }
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  if (full.available()) {
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(full.path())) ++entries;
    EXPECT_EQ(entries, 2);  // the old result and the filler
  }
  // A device that takes bytes: written, still a device.
  EXPECT_TRUE(replaceFile("/dev/null", "gone"));
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(ReplaceImageFile, SameBytesAsImwriteOrARefusal) {
  testkit::ScratchDir dir;
  cv::Mat image(37, 53, CV_8UC3);
  cv::randu(image, 0, 256);
  const std::pair<const char*, std::vector<int>> formats[] = {
      {"a.png", {}}, {"a.jpg", {cv::IMWRITE_JPEG_QUALITY, 85}}, {"a.bmp", {}}, {"a.tif", {}}, {"a.ppm", {}},
      {"dir.v2/a.webp", {}},
  };
  std::filesystem::create_directory(dir.file("dir.v2"));
  for (const auto& [name, params] : formats) {
    SCOPED_TRACE(name);
    const std::string literal = dir.file(std::string("literal-") + name);
    std::filesystem::create_directories(std::filesystem::path(literal).parent_path());
    ASSERT_TRUE(cv::imwrite(literal, image, params));
    ASSERT_TRUE(replaceImageFile(dir.file(name), image, params));
    EXPECT_EQ(testkit::readFile(dir.file(name)), testkit::readFile(literal));
  }
  std::string why;
  EXPECT_FALSE(replaceImageFile(dir.file("a.unknown"), image, {}, &why));
  EXPECT_EQ(why.rfind("cannot write " + dir.file("a.unknown") + ": ", 0), 0u) << why;
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.unknown")));
  EXPECT_FALSE(replaceImageFile(dir.file("two.png"), cv::Mat(4, 4, CV_8UC2), {}, &why));
  EXPECT_FALSE(replaceImageFile(dir.file("empty.png"), cv::Mat(), {}, &why));
  const std::string full = testkit::fullDevice(dir, "full.png");
  if (!full.empty()) {
    EXPECT_FALSE(replaceImageFile(full, image, {}, &why));
    EXPECT_EQ(why, "cannot write " + full + ": No space left on device");
  }
}

// OpenCV's DICOM decoder (GDCM) aborts the process on a damaged file: a file
// it would take is not read; a PNG that happens to hold "DICM" at byte 128 is.
TEST(ImreadOrEmpty, DicomFilesAreNotReadAndHeadersOutOfRangeReadAsEmpty) {
  testkit::ScratchDir dir;
  const std::string dicom = std::string(128, '\n') + "DICM" + "4";
  ASSERT_TRUE(testkit::writeBytes(dir.file("d.png"), dicom));
  std::string why;
  EXPECT_TRUE(imreadOrEmpty(dir.file("d.png"), cv::IMREAD_COLOR, &why).empty());
  EXPECT_EQ(why, "DICOM files are not read");

  cv::Mat image(20, 30, CV_8UC3);
  cv::randu(image, 0, 256);
  std::vector<uchar> png;
  ASSERT_TRUE(cv::imencode(".png", image, png));
  std::string bytes(png.begin(), png.end());
  ASSERT_GT(bytes.size(), 132u);
  bytes.replace(128, 4, "DICM");  // inside the pixel data: the PNG decoder still takes it first
  ASSERT_TRUE(testkit::writeBytes(dir.file("p.png"), bytes));
  cv::Mat read = imreadOrEmpty(dir.file("p.png"), cv::IMREAD_UNCHANGED, &why);
  EXPECT_EQ(read.empty(), cv::imread(dir.file("p.png"), cv::IMREAD_UNCHANGED).empty());

  ASSERT_TRUE(testkit::writeBytes(dir.file("huge.bmp"), testkit::hugeHeaderBmp()));
  EXPECT_TRUE(imreadOrEmpty(dir.file("huge.bmp"), cv::IMREAD_COLOR, &why).empty());
  EXPECT_NE(why.find("CV_IO_MAX_IMAGE_PIXELS"), std::string::npos) << why;
}

// The batch's default job count: the CPUs the process may use, never the
// machine's core count when an affinity mask or a CPU quota says less.
TEST(UsableCpus, AffinityAndQuota) {
  struct Case {
    unsigned affinity, hardware;
    long long quota, period;
    unsigned expected;
  } cases[] = {
      {0, 8, -1, 0, 8},          // no mask known: the machine's count
      {1, 15, -1, 0, 1},         // taskset -c 0
      {12, 15, 200000, 100000, 2},  // a quota of two CPUs
      {12, 15, 150000, 100000, 2},  // 1.5 CPUs: two workers
      {4, 15, 50000, 100000, 1},    // half a CPU: still one
      {2, 15, 800000, 100000, 2},   // a quota above the mask: the mask
      {0, 0, -1, 0, 1},             // nothing known: one
  };
  for (const auto& c : cases)
    EXPECT_EQ(photoline::usableCpusFrom(c.affinity, c.hardware, c.quota, c.period), c.expected)
        << c.affinity << " " << c.quota << "/" << c.period;

  // Under a one-CPU affinity mask the process itself counts one.
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned underMask = photoline::usableCpus();
  sched_setaffinity(0, sizeof saved, &saved);
  EXPECT_EQ(underMask, 1u);
}
