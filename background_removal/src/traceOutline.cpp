#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/run_program.h"
#include "background_removal.h"

namespace photoline::background_removal {

namespace {

constexpr const char* kPotrace = "potrace";
constexpr const char* kGhostscript = "gs";
constexpr const char* kConvert = "convert";

// The program's last non-empty line on standard error, for the reason.
std::string lastLine(const std::string& text) {
  std::istringstream in(text);
  std::string line, last;
  while (std::getline(in, line))
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  return last;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Started without a shell, each argument as it is, waited for. What the
// program says on standard error is passed on to ours and its last line kept
// for the reason when it fails.
bool run(const std::vector<std::string>& argv, const std::string& folder, std::string* failure,
         const std::string& workingDirectory = std::string()) {
  RunOptions options;
  options.workingDirectory = workingDirectory;
  const std::string errors = scratchPath(folder, "helper-errors.txt");
  const bool capture = !folder.empty();
  if (capture) options.stderrFile = errors;
  const RunResult r = runProgram(argv, options);
  std::string said;
  if (capture) {
    said = readAll(errors);
    ::unlink(errors.c_str());
    if (!said.empty()) {
      std::fflush(stderr);
      for (std::size_t done = 0; done < said.size();) {
        const ssize_t n = ::write(2, said.data() + done, said.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
    }
  }
  if (r.succeeded()) return true;
  if (failure != nullptr && failure->empty()) {
    if (!r.started) {
      *failure = r.error;
    } else if (r.timedOut || r.exitCode < 0) {
      *failure = r.error;
    } else {
      *failure = argv[0] + " failed (exit status " + std::to_string(r.exitCode) + ")";
      const std::string last = lastLine(said);
      if (!last.empty()) *failure += ": " + last;
    }
  }
  return false;
}

}  // namespace

// What ImageMagick's EPS reader takes from the header: the bounding box (the
// high-resolution one when there is one) and the language level.
bool readHeader(const std::string& eps, EpsHeader& header) {
  std::ifstream in(eps, std::ios::binary);
  std::string line;
  bool found = false;
  for (int n = 0; n < 200 && std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n == 0 && line.rfind("%!", 0) == 0) header.level = line.substr(2);
    if (line.rfind("%%EndComments", 0) == 0) break;
    const bool isHires = line.rfind("%%HiResBoundingBox:", 0) == 0;
    const bool isPlain = line.rfind("%%BoundingBox:", 0) == 0;
    if ((!isHires && !isPlain) || (isPlain && header.hires)) continue;
    double b[4];
    if (std::sscanf(line.c_str() + line.find(':') + 1, "%lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3]) != 4) continue;
    for (int k = 0; k < 4; ++k) header.box[k] = b[k];
    found = true;
    header.hires = header.hires || isHires;
  }
  return found;
}

namespace {

// Ghostscript takes '%' in an output name as a page-number format.
std::string gsOutputName(const std::string& path) {
  std::string out;
  for (char c : path) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

}  // namespace

std::vector<std::string> rasteriseArguments(const std::string& eps, const std::string& prologue,
                                            const std::string& png, int pageWidth, int pageHeight) {
  const std::string page = std::to_string(pageWidth) + "x" + std::to_string(pageHeight);
  return {kGhostscript,
          "-sstdout=%stderr",
          "-dQUIET",
          "-dSAFER",
          "-dBATCH",
          "-dNOPAUSE",
          "-dNOPROMPT",
          "-dMaxBitmap=500000000",
          "-dAlignToPixels=0",
          "-dGridFitTT=2",
          "-sDEVICE=pngalpha",
          "-dTextAlphaBits=4",
          "-dGraphicsAlphaBits=4",
          "-r72x72",
          "-g" + page,
          "-sOutputFile=" + gsOutputName(png),
          "-f" + prologue,
          "-f" + eps};
}

std::string pagePrologue(double x1, double y1) {
  // Page-size requests of the EPS are ignored, and its box is moved to the
  // page's corner.
  char translate[96];
  std::snprintf(translate, sizeof translate, "%g %g translate\n", -x1, -y1);
  return std::string("/setpagedevice {pop} bind 1 index where {dup wcheck {3 1 roll put} {pop def} ifelse} "
                     "{def} ifelse\n") +
         translate;
}

bool rasteriseTrace(const std::string& folder, EpsHeader& header, std::string* failure) {
  const std::string epsFile = scratchPath(folder, kTraceFile);
  const double* box = header.box;
  if (!readHeader(epsFile, header)) {
    if (failure != nullptr && failure->empty()) *failure = "potrace wrote no bounding box in " + epsFile;
    return false;
  }
  const std::string prologueFile = scratchPath(folder, kPrologueFile);
  {
    std::ofstream out(prologueFile, std::ios::binary | std::ios::trunc);
    out << pagePrologue(box[0], box[1]);
    if (!out.flush()) {
      if (failure != nullptr && failure->empty()) *failure = "cannot write " + prologueFile;
      return false;
    }
  }
  // The page is the box at 72 dots per inch: one dot per point.
  const int pageWidth = static_cast<int>(std::floor(box[2] - box[0] + 0.5));
  const int pageHeight = static_cast<int>(std::floor(box[3] - box[1] + 0.5));
  // Started in the folder with plain names: Ghostscript takes file names for
  // UTF-8 and cannot open one whose bytes are not.
  return run(rasteriseArguments(programPath(kTraceFile), programPath(kPrologueFile), programPath(kPageFile),
                                pageWidth, pageHeight),
             folder, failure, folder.empty() ? std::string(".") : folder);
}

std::vector<std::string> resizeArguments(const std::string& page, const std::string& geometry,
                                         const EpsHeader& header, const std::string& raster) {
  std::vector<std::string> argv{kConvert, "-resize", geometry, page, "-set", "units", "Undefined", "-density", "72",
                                "+set", "Software"};
  if (header.hires) {
    char box[160];
    std::snprintf(box, sizeof box, "%gx%g%+.15g%+.15g", header.box[2] - header.box[0], header.box[3] - header.box[1],
                  header.box[0], header.box[1]);
    argv.insert(argv.end(), {"-set", "ps:HiResBoundingBox", box});
  }
  if (!header.level.empty()) argv.insert(argv.end(), {"-set", "ps:Level", header.level});
  argv.push_back(raster);
  return argv;
}

bool traceOutline(int sourceWidth, int sourceHeight, const std::string& folder, std::string* failure) {
  const std::string bmp = programPath(scratchPath(folder, kSilhouetteFile));
  const std::string page = programPath(scratchPath(folder, kPageFile));
  const std::string raster = programPath(scratchPath(folder, kRasterFile));
  const std::string png = programPath(scratchPath(folder, kCompositeFile));
  const std::string geometry = std::to_string(sourceWidth) + "x" + std::to_string(sourceHeight);
  EpsHeader header;
  // potrace writes zukOut.eps beside zukOut.bmp (-e: EPS, -O 1.0: curve tolerance);
  // Ghostscript rasterises it as ImageMagick's EPS reader would, with the
  // reader's resolution, units and properties set on the page, so that
  // ImageMagick resizes and writes exactly what it did from the EPS itself.
  const bool resized = run({kPotrace, bmp, "-e", "-O", "1.0"}, folder, failure) &&
                       rasteriseTrace(folder, header, failure) &&
                       run(resizeArguments(page, geometry, header, raster), folder, failure);
  // The page and its prologue are Ghostscript's files, none of the cut-out's.
  ::unlink(scratchPath(folder, kPageFile).c_str());
  ::unlink(scratchPath(folder, kPrologueFile).c_str());
  return resized &&
         run({kConvert, raster, "-type", "TrueColorMatte", "-define", "png:color-type=6", png}, folder, failure);
}

bool flattenOntoWhite(const std::string& folder, const std::string& resultPath, std::string* failure) {
  return run({kConvert, programPath(scratchPath(folder, kCompositeFile)), "-background", "white", "-alpha", "remove",
              programPath(resultPath)},
             folder, failure);
}

}  // namespace photoline::background_removal
