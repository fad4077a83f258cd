/*
 * Gathers paths where a write must fail, each paired with the error text expected. The missing
 * folder and the path under a regular file are present in every run; the device and the full disk
 * join only where the machine allows them.
 */
#include "unwritable_places.h"

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "format_writers.h"

namespace photoline::testkit {

// Keeps a reference to dir, which must outlive this object.
UnwritablePlaces::UnwritablePlaces(const ScratchDir& dir, const std::string& regularFile, const std::string& name,
                                   const std::string& earlier, const std::string& before)
    : dir_(dir), disk_("size=64k") {
  places_ = {{dir.file("missing/" + name), "No such file or directory"},
             {regularFile + "/" + name, "Not a directory"}};
  const std::string device = fullDevice(dir, "full-" + name);
  if (!device.empty()) places_.push_back({device, "No space left on device"});
  if (!disk_.available()) {
    std::printf("full-disk case not run: %s\n", disk_.why().c_str());
    return;
  }
  // Written before the disk is filled, while there is still room for it.
  writeBytes(disk_.file(earlier), before);
  if (!fillFilesystem(disk_.path())) {
    ADD_FAILURE() << "cannot fill " << disk_.path();
    return;
  }
  fullDiskFile_ = disk_.file(earlier);
  places_.push_back({fullDiskFile_, "No space left on device"});
}

void UnwritablePlaces::expectNoScratchLeft() const {
  std::vector<std::string> folders = {dir_.path()};
  // Without a mount, only the scratch folder is searched; neither search descends into subfolders.
  if (disk_.available()) folders.push_back(disk_.path());
  for (const std::string& folder : folders)
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

}  // namespace photoline::testkit
