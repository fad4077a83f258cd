// The read-only file: its stream moves exactly as stdio's does, its
// positioned reads stay inside the file, and failures keep their errno.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/file_reader.h"
#include "test_support.h"

using photoline::FileReader;
using photoline::testkit::ScratchDir;

namespace {

void writeBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Random reads, byte reads, item reads, searches and moves of every kind, on the stream
// and on stdio side by side: the same bytes, counts, positions and results.
TEST(FileReader, StreamFollowsStdioStepByStep) {
  ScratchDir dir;
  std::mt19937 random(20261221);
  for (const std::size_t fileBytes : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{70000}}) {
    SCOPED_TRACE(fileBytes);
    std::string bytes(fileBytes, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const std::string path = dir.file("f" + std::to_string(fileBytes));
    writeBytes(path, bytes);
    std::unique_ptr<std::FILE, FileCloser> stdio(std::fopen(path.c_str(), "rb"));
    FileReader reader(path);
    ASSERT_TRUE(stdio && reader.isOpen());
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(step);
      switch (random() % 6) {
        case 0:
          ASSERT_EQ(reader.nextByte(), std::fgetc(stdio.get()));
          break;
        case 1: {
          const std::size_t count = random() % 3 == 0 ? random() % 20000 : random() % 40;
          std::vector<unsigned char> a(count + 1, 0), b(count + 1, 0);
          ASSERT_EQ(reader.read(a.data(), count), std::fread(b.data(), 1, count, stdio.get()));
          ASSERT_EQ(a, b);
          break;
        }
        case 2: {
          const std::size_t size = 1 + random() % 7, count = random() % 300;
          std::vector<unsigned char> a(size * count, 0), b(size * count, 0);
          ASSERT_EQ(reader.readItems(a.data(), size, count), std::fread(b.data(), size, count, stdio.get()));
          ASSERT_EQ(a, b);
          break;
        }
        case 3: {
          const int whence = static_cast<int>(random() % 3);  // SEEK_SET, SEEK_CUR, SEEK_END
          const long offset = static_cast<long>(random() % 90000) - 20000;
          ASSERT_EQ(reader.seek(offset, whence), std::fseek(stdio.get(), offset, whence) == 0);
          break;
        }
        case 4: {
          const int byte = static_cast<int>(random() % 256);
          int c;
          while ((c = std::fgetc(stdio.get())) != EOF && c != byte) {
          }
          ASSERT_EQ(reader.skipPast(static_cast<unsigned char>(byte)), c == byte);
          break;
        }
        default:
          ASSERT_EQ(reader.tell(), std::ftell(stdio.get()));
      }
    }
  }
}

TEST(FileReader, PositionedReadsAndSize) {
  ScratchDir dir;
  writeBytes(dir.file("ten"), "0123456789");
  FileReader reader(dir.file("ten"));
  ASSERT_TRUE(reader.isOpen());
  EXPECT_EQ(reader.size(), 10u);
  char out[16] = {};
  EXPECT_TRUE(reader.readExactlyAt(6, out, 4));
  EXPECT_EQ(std::string(out, 4), "6789");
  EXPECT_EQ(reader.readAt(8, out, 5), 2u);  // short at the end
  EXPECT_FALSE(reader.readExactlyAt(8, out, 5));
  EXPECT_EQ(reader.readAt(11, out, 1), 0u);
  EXPECT_EQ(reader.readAt(~std::uint64_t{0} - 1, out, 4), 0u);  // no such position
  EXPECT_EQ(reader.error(), EINVAL);
  // The stream is where it was: at the start.
  EXPECT_EQ(reader.nextByte(), '0');
  FileReader moved(std::move(reader));
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(moved.nextByte(), '1');  // the bytes read ahead move along
  // A search finds the byte that comes first after a read-ahead ends.
  writeBytes(dir.file("edge"), std::string(4096, 'a') + "bc");
  FileReader edge(dir.file("edge"));
  EXPECT_TRUE(edge.skipPast('b'));
  EXPECT_EQ(edge.nextByte(), 'c');
  EXPECT_FALSE(edge.skipPast('b'));
}

TEST(FileReader, FailuresKeepTheirErrno) {
  ScratchDir dir;
  const struct {
    const char* what;
    std::string path;
    bool opens;
    int error;
  } cases[] = {
      {"missing", dir.file("missing"), false, ENOENT},
      {"under a file", "/etc/passwd/x", false, ENOTDIR},
      {"folder", dir.path(), true, EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileReader reader(c.path);
    EXPECT_EQ(reader.isOpen(), c.opens);
    char byte = 0;
    EXPECT_EQ(reader.nextByte(), -1);
    EXPECT_EQ(reader.readAt(0, &byte, 1), 0u);
    EXPECT_EQ(reader.error(), c.error);
  }
  FileReader none(nullptr);
  EXPECT_FALSE(none.isOpen());
  EXPECT_EQ(none.error(), EINVAL);
  EXPECT_FALSE(none.seek(0, SEEK_SET));
  EXPECT_EQ(none.tell(), -1);
}
