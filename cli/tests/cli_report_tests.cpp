// The batch report end to end: check --profile --report, photoline report, and
// the page in a real browser (Chromium headless, from file://).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

#include "cli_test_support.h"
#include "product_shots.h"

namespace fs = std::filesystem;
using photoline::Json;
using photoline::testkit::drawProductShot;
using photoline::testkit::ProductShot;
using photoline::testkit::readFile;
using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

// A small batch: one shot that passes marketplace-main, two that fail, one unreadable file.
std::vector<std::string> drawBatch(const ScratchDir& dir) {
  ProductShot good;
  good.width = 1200;
  good.height = 960;
  ProductShot grey = good;
  grey.background = cv::Scalar(235, 235, 235);
  ProductShot wide = good;
  wide.fill = 0.5;
  std::vector<std::string> paths = {dir.file("good.png"), dir.file("grey <b>&amp;.png"), dir.file("wide.png"),
                                    dir.file("broken.jpg")};
  cv::imwrite(paths[0], drawProductShot(good));
  cv::imwrite(paths[1], drawProductShot(grey));
  cv::imwrite(paths[2], drawProductShot(wide));
  std::ofstream(paths[3]) << "not an image";
  return paths;
}

std::string findChromium() {
  if (const char* set = std::getenv("PHOTOLINE_CHROMIUM"); set != nullptr && *set != '\0') return set;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::string candidate = dirs.substr(start, end - start) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

struct Browser {
  std::string program;
  ScratchDir profile;  // a new empty user-data-dir for every run
  // Load the page and run its scripts; extra arguments choose what to print.
  photoline::testkit::CapturedRun run(const std::string& url, std::vector<std::string> extra, const std::string& out,
                           const std::string& netLog = "") {
    const std::string userData = profile.file("u" + std::to_string(++runs));
    mkdir(userData.c_str(), 0700);
    std::vector<std::string> argv = {"timeout", "120", program, "--headless", "--disable-gpu", "--disable-quic",
                                     "--no-first-run", "--disable-background-networking",
                                     "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                                     "--user-data-dir=" + userData, "--virtual-time-budget=5000"};
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    if (!netLog.empty()) argv.push_back("--log-net-log=" + netLog);
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(url);
    photoline::testkit::RunSetup setup;
    setup.stdoutFile = out;
    return photoline::testkit::runCaptured(argv, setup);
  }
  int runs = 0;
};

// Requests the page itself made (its origin is file://, which the log calls "null").
bool pageMadeRequests(const std::string& netLog) {
  const std::string log = readFile(netLog);
  return log.find("\"initiator\":\"null\"") != std::string::npos ||
         log.find("\"initiator\":\"file:") != std::string::npos;
}

// data-index -> class of every card in a dumped DOM.
std::map<int, std::string> cards(const std::string& dom) {
  std::map<int, std::string> found;
  const std::regex card(R"re(<article class="card (\w+)" data-index="(\d+)" data-verdict="(\w+)")re");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), card); it != std::sregex_iterator(); ++it)
    found[std::stoi((*it)[2])] = (*it)[3];
  return found;
}

}  // namespace

TEST(CliReport, CheckWritesTheSameReportAsTheReportCommand) {
  ScratchDir dir;
  std::vector<std::string> args = {"check", "--profile", "marketplace-main", "--report", dir.file("site")};
  const auto photos = drawBatch(dir);
  args.insert(args.end(), photos.begin(), photos.end());
  const auto check = runCli(args);
  EXPECT_EQ(check.exitCode, 1) << check.err;  // the unreadable photo
  ASSERT_EQ(check.lines().size(), 4u);
  std::ofstream(dir.file("lines.jsonl")) << check.out;
  const auto report = runCli({"report", dir.file("lines.jsonl"), "-o", dir.file("again")});
  EXPECT_EQ(report.exitCode, 0) << report.err;
  EXPECT_EQ(report.json()["report"].get<std::string>(), dir.file("again") + "/index.html");
  EXPECT_EQ(report.json()["photos"].get<long long>(), 4);
  EXPECT_EQ(readFile(dir.file("again/data.js")), readFile(dir.file("site/data.js")));
  EXPECT_EQ(readFile(dir.file("again/index.html")), readFile(dir.file("site/index.html")));

  EXPECT_EQ(runCli({"report", dir.file("lines.jsonl")}).exitCode, 2);
  EXPECT_EQ(runCli({"report", dir.file("none.jsonl"), "-o", dir.file("x")}).exitCode, 1);
}

TEST(CliReport, OpensFromDiskInChromiumWithOneCardPerPhotoAndFiltersFailures) {
  Browser browser;
  browser.program = findChromium();
  if (browser.program.empty()) GTEST_SKIP() << "chromium is not installed (or set PHOTOLINE_CHROMIUM): the page is not tested in a browser";

  ScratchDir dir;
  std::vector<std::string> args = {"check", "--profile", "marketplace-main", "--report", dir.file("site")};
  const auto photos = drawBatch(dir);
  args.insert(args.end(), photos.begin(), photos.end());
  const auto check = runCli(args);
  const auto lines = check.lines();
  ASSERT_EQ(lines.size(), 4u) << check.err;
  const std::string url = "file://" + dir.file("site/index.html");

  const auto all = browser.run(url, {"--dump-dom"}, dir.file("all.html"), dir.file("net.json"));
  const std::string dom = readFile(dir.file("all.html"));
  if (all.exitCode != 0 || dom.find("<body") == std::string::npos)
    GTEST_SKIP() << "chromium cannot run here (exit " << all.exitCode << "): " << all.err.substr(0, 400);
  EXPECT_NE(dom.find("data-ready=\"true\""), std::string::npos) << "the report's script did not run";

  // One card per photo, each with the badge of its verdict.
  const auto shown = cards(dom);
  ASSERT_EQ(shown.size(), lines.size()) << dom;
  int failures = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool pass = lines[i]["verdict"]["pass"].get<bool>();
    failures += pass ? 0 : 1;
    EXPECT_EQ(shown.at(static_cast<int>(i)), pass ? "pass" : "fail") << i;
  }
  EXPECT_TRUE(lines[0]["verdict"]["pass"].get<bool>());
  EXPECT_EQ(failures, 3);
  std::size_t badges = 0;
  for (std::size_t at = dom.find("class=\"badge fail\""); at != std::string::npos; at = dom.find("class=\"badge fail\"", at + 1))
    ++badges;
  EXPECT_EQ(badges, 3u);
  // The photo's name is text on the page, not markup.
  EXPECT_NE(dom.find("grey &lt;b&gt;&amp;amp;.png"), std::string::npos);
  EXPECT_EQ(dom.find("<b>&amp;.png"), std::string::npos);

  // The filter in the address shows the failures only.
  browser.run(url + "#verdict=fail", {"--dump-dom"}, dir.file("failed.html"));
  const auto failed = cards(readFile(dir.file("failed.html")));
  EXPECT_EQ(failed.size(), 3u);
  for (const auto& [index, verdict] : failed) EXPECT_EQ(verdict, "fail") << index;
  browser.run(url + "#verdict=fail&rule=white%20background", {"--dump-dom"}, dir.file("white.html"));
  EXPECT_EQ(cards(readFile(dir.file("white.html"))).size(), 2u);  // the grey shot and the unreadable file

  // Nothing leaves the disk: no address in the page, and the page made no request.
  EXPECT_FALSE(std::regex_search(dom, std::regex("https?:")));
  EXPECT_FALSE(pageMadeRequests(dir.file("net.json")));
  // The same log does show a page's request when there is one.
  std::ofstream(dir.file("probe.html")) << "<img src=\"http://127.0.0.1:9/x.png\">";
  browser.run("file://" + dir.file("probe.html"), {"--dump-dom"}, dir.file("probe.out"), dir.file("probe.json"));
  EXPECT_TRUE(pageMadeRequests(dir.file("probe.json")));

  // A screenshot that is not blank.
  browser.run(url, {"--window-size=1000,800", "--screenshot=" + dir.file("shot.png")}, dir.file("shot.out"));
  const cv::Mat shot = cv::imread(dir.file("shot.png"));
  ASSERT_FALSE(shot.empty()) << "no screenshot";
  cv::Scalar mean, deviation;
  cv::meanStdDev(shot, mean, deviation);
  EXPECT_GT(deviation[0] + deviation[1] + deviation[2], 30.0);
}

// Lines the report cannot show are named on standard error and make the exit
// code 1; the page still shows the rest. A bidi control in a photo's name or
// a rule's reason turns only that text around: each sits in an isolated element.
TEST(CliReport, SkippedLinesAreNamedAndBatchTextIsIsolatedOnThePage) {
  ScratchDir dir;
  const std::string rlo = "\u202e";
  std::ofstream(dir.file("lines.jsonl"))
      << R"({"path": "gpj.)" << rlo << R"(evil.png", "verdict": {"pass": false, "failed": [{"rule": "r)" << rlo
      << R"(x", "value": 1, "limit": 2, "reason": "why)" << rlo << R"( not"}]}})" << "\n"
      << R"({"path": "x.png", "verdict": {"pass": "yes"}})" << "\n";
  const auto report = runCli({"report", dir.file("lines.jsonl"), "-o", dir.file("site")});
  EXPECT_EQ(report.exitCode, 1);
  EXPECT_EQ(report.json()["photos"].get<int>(), 1);
  EXPECT_NE(report.err.find("skipped 1 line of " + dir.file("lines.jsonl")), std::string::npos) << report.err;
  EXPECT_NE(report.err.find("line 2: verdict.pass: expected true or false, got a string"), std::string::npos)
      << report.err;

  Browser browser;
  browser.program = findChromium();
  if (browser.program.empty()) GTEST_SKIP() << "chromium is not installed (or set PHOTOLINE_CHROMIUM)";
  const auto run = browser.run("file://" + dir.file("site/index.html"), {"--dump-dom"}, dir.file("dom.html"));
  const std::string dom = readFile(dir.file("dom.html"));
  if (run.exitCode != 0 || dom.find("<body") == std::string::npos) GTEST_SKIP() << "chromium cannot run here";
  EXPECT_NE(dom.find("<h3 class=\"name\" dir=\"auto\""), std::string::npos) << dom;
  EXPECT_NE(dom.find("<bdi dir=\"auto\">why" + rlo + " not</bdi>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<b dir=\"auto\">r" + rlo + "x</b>"), std::string::npos) << dom;
}

namespace {

// What the page said on the browser's console (uncaught errors, refused
// loads, policy violations, any console call): one entry a message.
std::vector<std::string> consoleMessages(const std::string& browserLog) {
  std::vector<std::string> messages;
  const std::regex line(R"re(:CONSOLE[^\]]*\] (.*))re");
  for (auto it = std::sregex_iterator(browserLog.begin(), browserLog.end(), line); it != std::sregex_iterator(); ++it)
    messages.push_back((*it)[1]);
  return messages;
}

}  // namespace

TEST(CliReport, ThePageFromDiskSaysNothingOnTheConsoleAndAStudioTemplateIsUsed) {
  Browser browser;
  browser.program = findChromium();
  if (browser.program.empty()) GTEST_SKIP() << "chromium is not installed (or set PHOTOLINE_CHROMIUM)";
  ScratchDir dir;
  std::vector<std::string> args = {"check", "-q", "--profile", "marketplace-main", "--report", dir.file("site")};
  const auto photos = drawBatch(dir);
  args.insert(args.end(), photos.begin(), photos.end());
  const auto check = runCli(args);
  ASSERT_EQ(check.lines().size(), 4u) << check.err;
  std::ofstream(dir.file("lines.jsonl")) << check.out;

  const std::vector<std::string> logging = {"--enable-logging=stderr", "--v=0", "--dump-dom"};
  const auto page = browser.run("file://" + dir.file("site/index.html"), logging, dir.file("page.html"));
  if (page.exitCode != 0 || readFile(dir.file("page.html")).find("<body") == std::string::npos)
    GTEST_SKIP() << "chromium cannot run here (exit " << page.exitCode << "): " << page.err.substr(0, 400);
  EXPECT_NE(readFile(dir.file("page.html")).find("data-ready=\"true\""), std::string::npos);
  const auto said = consoleMessages(page.err);
  EXPECT_TRUE(said.empty()) << said.front();

  // A studio's page and style in a template folder; the script stays built in.
  const std::string builtIn = readFile(dir.file("site/index.html"));
  std::string studioPage = builtIn;
  studioPage.replace(studioPage.find("<title>"), 7, "<title>Studio 7: ");
  fs::create_directories(dir.file("studio"));
  std::ofstream(dir.file("studio/index.html")) << studioPage;
  std::ofstream(dir.file("studio/report.css")) << "body { background: #fafaf0; }\n";
  const auto studio = runCli({"report", dir.file("lines.jsonl"), "-o", dir.file("studio-site"), "--template", dir.file("studio")});
  ASSERT_EQ(studio.exitCode, 0) << studio.out << studio.err;
  EXPECT_EQ(readFile(dir.file("studio-site/index.html")), studioPage);
  EXPECT_EQ(readFile(dir.file("studio-site/report.css")), "body { background: #fafaf0; }\n");
  EXPECT_EQ(readFile(dir.file("studio-site/report.js")), readFile(dir.file("site/report.js")));
  EXPECT_EQ(readFile(dir.file("studio-site/data.js")), readFile(dir.file("site/data.js")));
  const auto checked = runCli({"check", "-q", "--report", dir.file("checked-site"), "--template", dir.file("studio"),
                               photos[0]});
  EXPECT_EQ(readFile(dir.file("checked-site/index.html")), studioPage) << checked.err;

  // The console catches a studio script that fails.
  std::ofstream(dir.file("studio/report.js")) << "undefinedStudioCall();\n";
  ASSERT_EQ(runCli({"report", dir.file("lines.jsonl"), "-o", dir.file("broken-site"), "--template", dir.file("studio")})
                .exitCode, 0);
  const auto broken = browser.run("file://" + dir.file("broken-site/index.html"), logging, dir.file("broken.html"));
  const auto brokenSaid = consoleMessages(broken.err);
  ASSERT_EQ(brokenSaid.size(), 1u) << broken.err.substr(0, 2000);
  EXPECT_NE(brokenSaid[0].find("undefinedStudioCall"), std::string::npos);

  // A page without the report's policy, a folder that is not there, and one with none of the files are refused.
  std::string open = builtIn;
  open.erase(open.find("<meta http-equiv=\"Content-Security-Policy\""), open.find('>', open.find("Content-Security")) + 1 -
                                                                           open.find("<meta http-equiv=\"Content-Security-Policy\""));
  std::ofstream(dir.file("studio/index.html")) << open;
  fs::create_directories(dir.file("empty"));
  for (const std::string& folder : {dir.file("studio"), dir.file("missing"), dir.file("empty")}) {
    const auto refused = runCli({"report", dir.file("lines.jsonl"), "-o", dir.file("refused"), "--template", folder});
    EXPECT_EQ(refused.exitCode, 1) << folder;
    EXPECT_NE(refused.json()["error"].get<std::string>().find(folder), std::string::npos) << refused.out;
  }
  EXPECT_FALSE(fs::exists(dir.file("refused/index.html")));
  EXPECT_EQ(runCli({"check", "--template", dir.file("empty"), photos[0]}).exitCode, 2);  // without --report
}
