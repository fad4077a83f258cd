// Write the batch report: thumbnails in parallel, then the data file and the
// fixed page files, each replaced whole.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "common/folders.h"
#include "common/paths.h"
#include "common/replace_file.h"
#include "report.h"

namespace photoline::report {
namespace {

std::string numbered(std::size_t index, const char* suffix) {
  char name[48];
  std::snprintf(name, sizeof name, "%05zu%s.jpg", index + 1, suffix);
  return name;
}

// The folder open for as long as the report is written.
struct OpenFolder {
  int fd = -1;
  ~OpenFolder() {
    if (fd >= 0) ::close(fd);
  }
};

ReportResult writeAll(const std::vector<const Json*>& lines, const std::string& outDir, const ReportOptions& options) {
  const PageFiles page = pageFiles(options.templateDir);
  if (!page.error.empty()) return failedReport(page.error);
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) return failedReport("cannot create folder " + outDir + ": " + ec.message());
  // The thumbnails go into the folder made here, never through a link
  // planted at its name (nor one put there while the report is written).
  std::string why;
  OpenFolder thumbs;
  thumbs.fd = openOwnFolder(joinPath(outDir, "thumbs"), &why);
  if (thumbs.fd < 0) return failedReport(why);
  const std::string thumbDir = folderPathOf(thumbs.fd);
  auto thumbFile = [&](const std::string& name) { return joinPath(thumbDir, name.substr(sizeof "thumbs/" - 1)); };

  // Thumbnails of every photo and its cut-out variants, photos shared out over the cores.
  const std::size_t n = lines.size();
  std::vector<Json> photos(n);
  std::atomic<std::size_t> next{0};
  std::mutex failedMutex;
  std::exception_ptr failed;
  auto worker = [&] {
    for (std::size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) try {
      const Json& line = *lines[i];
      const std::string path = line.contains("path") && line["path"].is_string() ? line["path"].get<std::string>() : "";
      const std::string thumbName = "thumbs/" + numbered(i, "");
      Thumbnail thumb;
      if (!line.contains("error") && !path.empty())
        thumb = makeThumbnail(path, thumbFile(thumbName), std::max(1, options.thumbnailSide));
      std::vector<std::pair<Thumbnail, std::string>> variants;
      const std::vector<std::string> files = variantFiles(line);
      for (std::size_t v = 0; v < files.size(); ++v) {
        const std::string name = "thumbs/" + numbered(i, ("_" + std::to_string(v + 1)).c_str());
        Thumbnail t;
        if (!files[v].empty()) t = makeThumbnail(files[v], thumbFile(name), std::max(1, options.variantSide));
        variants.emplace_back(t, t.ok ? name : "");
      }
      // A line of photoline prepare: the file it wrote, shown beside the photo.
      std::pair<Thumbnail, std::string> prepared;
      if (line.contains("output") && line["output"].is_string()) {
        prepared.second = "thumbs/" + numbered(i, "_prepared");
        prepared.first = makeThumbnail(line["output"].get<std::string>(), thumbFile(prepared.second),
                                       std::max(1, options.thumbnailSide));
      }
      photos[i] = photoData(line, i, thumb, thumbName, variants, prepared);
    } catch (...) {  // said by the thread that writes the report
      const std::lock_guard<std::mutex> lock(failedMutex);
      if (!failed) failed = std::current_exception();
    }
  };
  const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), std::max<std::size_t>(n, 1));
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  if (failed) std::rethrow_exception(failed);

  Json profile;
  for (const Json* line : lines)
    if (line->contains("verdict") && (*line)["verdict"].is_object() && (*line)["verdict"].contains("profile")) {
      profile = (*line)["verdict"]["profile"];
      break;
    }
  Json data = {{"profile", profile}, {"photos", photos}};
  // ASCII only, with every string escaped by the JSON writer: the data file
  // is a script, and nothing in it can end the string it sits in.
  const std::string script = "window.PHOTOLINE_REPORT = " +
                             data.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace) + ";\n";
  const std::pair<const char*, std::string> files[] = {
      {"data.js", script}, {"report.js", page.js}, {"report.css", page.css}, {"index.html", page.index}};
  for (const auto& [name, content] : files)
    if (!replaceFile(joinPath(outDir, name), content)) return failedReport("cannot write " + joinPath(outDir, name));

  ReportResult result;
  result.ok = true;
  result.photos = n;
  result.indexPath = joinPath(outDir, "index.html");
  return result;
}

}  // namespace

ReportResult writeReport(const std::vector<Json>& checkLines, const std::string& outDir, const ReportOptions& options) {
  return writeReportOfLines(checkLines, {}, {}, outDir, options);
}

ReportResult writeReportOfLines(const std::vector<Json>& checkLines, const std::vector<std::size_t>& lineNumbers,
                                std::vector<std::pair<std::size_t, std::string>> skipped, const std::string& outDir,
                                const ReportOptions& options) {
  try {
    std::vector<const Json*> shown;
    for (std::size_t i = 0; i < checkLines.size(); ++i) {
      const std::string problem = lineProblem(checkLines[i]);
      if (problem.empty()) shown.push_back(&checkLines[i]);
      else skipped.emplace_back(i < lineNumbers.size() ? lineNumbers[i] : i + 1, problem);
    }
    ReportResult result = writeAll(shown, outDir, options);
    std::sort(skipped.begin(), skipped.end());
    for (const auto& [number, problem] : skipped) result.skipped.push_back("line " + std::to_string(number) + ": " + problem);
    return result;
  } catch (const std::exception& e) {
    return failedReport(std::string("cannot write the report: ") + e.what());
  }
}

}  // namespace photoline::report
