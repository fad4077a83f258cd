// A client of the installed PictureFacts: prints "<width>x<height> <jpegProbeValue>".
#include <PictureFacts/PictureFacts.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::wstring path(argv[1], argv[1] + std::strlen(argv[1]));
  ImageInfo info = GetPictureFacts(path.data());
  if (info.status != 0) return 1;
  std::printf("%dx%d %d\n", info.width, info.height, info.jpegProbeValue);
  return 0;
}
