#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/core.hpp>

#include "common/display.h"
#include "common/flatten_alpha.h"
#include "common/paths.h"
#include "common/replace_file.h"
#include "common/run_program.h"
#include "common/temp_file.h"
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
  EXPECT_EQ(widenPath("a\xff"), std::wstring(L"a\uFFFD"));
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
