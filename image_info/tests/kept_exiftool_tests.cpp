// One exiftool kept running for many files answers as a fresh one does.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include <opencv2/imgcodecs.hpp>

#include "fixtures.h"
#include "image_info.h"

namespace {

namespace fs = std::filesystem;
namespace pf = photoline::image_info;
using namespace photoline::image_info::fixtures;

// Takes the expected text from a fresh run on each file, so no expected output is written down
// here. The unreadable and missing files are compared too: for them the kept exiftool must still
// return a value, equal to what the fresh run prints.
TEST(KeptExiftool, AnswersAsAFreshExiftoolDoes) {
  ScratchDir dir;
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(fs::path(samplePath("rocket.jpg")).parent_path()))
    paths.push_back(entry.path().string());
  const Bytes defocus = bytesOf(samplePath("text_defocus.jpg"));
  // Every one of these files holds the same photo bytes, so only the name can make an answer
  // differ. The names carry quotes, outer spaces, a backslash, a leading dash and bytes that are
  // not valid UTF-8.
  for (const std::string name : {"blank 'single' \"double\" $HOME @at #hash.jpg", " leading and trailing .jpg ",
                                 "\u00e9t\u00e9 \u5199\u771f.jpg", "latin1 \xe9\xff.jpg", "-dash.jpg", "back\\slash.jpg"}) {
    writeBytes(dir.file(name), defocus);
    paths.push_back(dir.file(name));
  }
  writeBytes(dir.file("text.jpg"), "not a picture");
  paths.push_back(dir.file("text.jpg"));
  paths.push_back(dir.file("missing.jpg"));
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    const std::optional<std::string> kept = pf::keptExiftoolOutput(path);
    // Must stop the test here: the next line dereferences the optional, which is undefined when it
    // is empty.
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, pf::runAndCapture(pf::exiftoolArguments(path)));
  }
  EXPECT_GT(pf::keptExiftoolGroup(), 0);
  // Relative paths name the file in the current folder, wherever the kept
  // exiftool started.
  const fs::path here = fs::current_path();
  // The current folder belongs to the whole process. Both calls run inside the change, and the old
  // folder is restored before the ASSERT below, which could otherwise return early and leave later
  // tests in the scratch folder.
  fs::current_path(dir.path());
  const std::optional<std::string> relative = pf::keptExiftoolOutput("-dash.jpg");
  const std::string fresh = pf::runAndCapture(pf::exiftoolArguments("-dash.jpg"));
  fs::current_path(here);
  ASSERT_TRUE(relative.has_value());
  EXPECT_EQ(*relative, fresh);
  // Two empty outputs would also be equal, so this checks that the photo's tags were really read.
  EXPECT_NE(fresh.find("InteropIndex"), std::string::npos);
  // A line feed cannot travel in exiftool's argument stream: a fresh one reads it.
  writeBytes(dir.file("line\nfeed.jpg"), defocus);
  // The kept exiftool declines the name with an empty optional, yet facts still finds the profile
  // name.
  EXPECT_FALSE(pf::keptExiftoolOutput(dir.file("line\nfeed.jpg")).has_value());
  EXPECT_EQ(nameOf(facts(dir.file("line\nfeed.jpg")).profile), u"sRGB IEC61966-2.1");
}

TEST(KeptExiftool, RestartsWhenItDiesAndFollowsPath) {
  const std::string sample = samplePath("text_defocus.jpg");
  const std::string expected = pf::runAndCapture(pf::exiftoolArguments(sample));
  // An empty optional never equals a string, so this one comparison also checks that there was an
  // answer.
  ASSERT_EQ(pf::keptExiftoolOutput(sample), expected);
  const int group = pf::keptExiftoolGroup();
  // Has to hold before the kill below: with a group of 0, kill(0, SIGKILL) would hit the test's
  // own process group.
  ASSERT_GT(group, 0);
  // A negative id signals the whole process group. SIGKILL cannot be caught, so the next request
  // has to find the process gone and start another, which the changed group id then shows.
  ASSERT_EQ(kill(-group, SIGKILL), 0);
  EXPECT_EQ(pf::keptExiftoolOutput(sample), expected);
  EXPECT_NE(pf::keptExiftoolGroup(), group);
  {
    // An exiftool that does not keep running: the kept one gives up and the
    // guesses come from fresh runs.
    FakeExiftool fake;
    fake.answer(kAdobeAnswer);
    EXPECT_FALSE(pf::keptExiftoolOutput(sample).has_value());
    ScratchDir dir;
    ASSERT_TRUE(cv::imwrite(dir.file("rgb.bmp"), gradient(4, 4, CV_8UC3)));
    // The BMP has no profile of its own, so the name can only come from the fake's answer. Asking
    // three times shows that the guess keeps working after the kept exiftool has given up.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nameOf(facts(dir.file("rgb.bmp")).profile), u"Adobe RGB (1998)");
  }
  // Back on the real PATH, a kept exiftool starts again.
  EXPECT_EQ(pf::keptExiftoolOutput(sample), expected);
}

// Reads twelve files one after another, then the same files from four threads, and expects equal
// names in equal places. An answer handed to the wrong request would show up as a mismatch.
TEST(KeptExiftool, ManyThreadsGetTheRecordsOfOneAtATime) {
  ScratchDir dir;
  std::vector<std::string> paths;
  for (const char* name : {"text_defocus.jpg", "plant.jpg", "rocket.jpg", "go-turns-two-280x360.jpeg"})
    paths.push_back(samplePath(name));
  const Bytes defocus = bytesOf(samplePath("text_defocus.jpg"));
  for (int i = 0; i < 8; ++i) {
    writeBytes(dir.file("copy " + std::to_string(i) + ".jpg"), defocus);
    paths.push_back(dir.file("copy " + std::to_string(i) + ".jpg"));
  }
  testing::internal::CaptureStdout();
  std::vector<std::u16string> alone;
  for (const auto& path : paths) alone.push_back(nameOf(facts(path).profile));
  // Sized before the threads start, so the vector never reallocates while they write to it.
  std::vector<std::u16string> together(paths.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Thread t takes every fourth file: thread 1 reads 1, 5 and 9. No two threads share an
      // element, so the writes need no lock.
      for (std::size_t i = t; i < paths.size(); i += 4) together[i] = nameOf(facts(paths[i]).profile);
    });
  for (auto& thread : threads) thread.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(together, alone);
  // Guards against both lists being equally empty. The four samples fill 0 to 3, so index 4 is the
  // first copy of the photo at index 0.
  EXPECT_EQ(alone[0], u"sRGB IEC61966-2.1");
  EXPECT_EQ(alone[4], u"sRGB IEC61966-2.1");
}

}  // namespace
