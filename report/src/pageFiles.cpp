// The page, its style and its script: built into the library from assets/,
// or a studio's own from a template folder.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "common/paths.h"
#include "report.h"

namespace photoline::report {
namespace {

// The built-in page's policy element: a template's page must carry it as it is.
std::string builtInPolicy() {
  // Taken from the built-in page itself, so the policy is written in one place and the check in
  // pageFiles follows when it changes.
  const std::string_view page = embeddedAsset("index.html");
  const std::size_t start = page.find("<meta http-equiv=\"Content-Security-Policy\"");
  if (start == std::string_view::npos) return "";
  // Cuts from the opening of the element through its first '>', the + 1 taking in the '>' itself.
  // The policy's text must therefore never contain a '>', or only its front part would be
  // compared.
  return std::string(page.substr(start, page.find('>', start) + 1 - start));
}

}  // namespace

// Starts from the three built-in files and overwrites those the template folder holds. Failures
// are told only through page.error, and by then some files may already be replaced, so a caller
// must look at error before using the rest.
PageFiles pageFiles(const std::string& templateDir) {
  PageFiles page;
  page.index = embeddedAsset("index.html");
  page.css = embeddedAsset("report.css");
  page.js = embeddedAsset("report.js");
  if (templateDir.empty()) return page;

  struct stat st {};
  // stat follows links, so a link to a folder serves as a template folder too.
  if (stat(templateDir.c_str(), &st) != 0) {
    page.error = "cannot read template folder " + templateDir + ": " + std::strerror(errno);
    return page;
  }
  if (!S_ISDIR(st.st_mode)) {
    page.error = "template " + templateDir + " is not a folder";
    return page;
  }
  bool found = false;
  // The first pair spells out its type because the braces after it take theirs from it. Each
  // pointer leads into page, so assigning through file replaces that text in the result.
  for (auto [name, file] : {std::pair<const char*, std::string*>{"index.html", &page.index}, {"report.css", &page.css},
                            {"report.js", &page.js}}) {
    const std::string path = joinPath(templateDir, name);
    // Only a file that does not exist falls back to the built-in one: a folder with just
    // report.css keeps the built-in page and script. Any other failure, such as a denied
    // permission, goes on to the open below and becomes an error.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) continue;
    std::ifstream in(path, std::ios::binary);
    // On Linux a folder can be opened for reading like a file, so the type from stat is checked as
    // well as the stream.
    if (!in || !S_ISREG(st.st_mode)) {
      page.error = "cannot read template file " + path;
      return page;
    }
    // Replaces the built-in text whole, byte for byte. An empty template file counts as found and
    // gives an empty file, not the built-in one.
    file->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      page.error = "cannot read template file " + path;
      return page;
    }
    found = true;
  }
  // A folder that replaces nothing is an error, so a mistyped but existing path does not quietly
  // produce the built-in report.
  if (!found) {
    page.error = "template folder " + templateDir + " holds none of index.html, report.css, report.js";
    return page;
  }
  const std::string policy = builtInPolicy();
  // Plain text comparison: the same policy with other spacing, quotes or order of directives is
  // refused. When the template brings only a style or a script, page.index is still the built-in
  // page and passes.
  if (page.index.find(policy) == std::string::npos)
    page.error = "template page " + joinPath(templateDir, "index.html") +
                 " does not carry the report's Content-Security-Policy: " + policy;
  return page;
}

}  // namespace photoline::report
