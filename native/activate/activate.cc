#include "activate/activate.h"

#include <array>
#include <string_view>
#include <vector>

#include "base/path.h"
#include "platform/system.h"

namespace qv {

namespace {

// The items of an installation, in the order they are moved; an item's index
// is its name inside the backup directory.
std::array<std::string_view, 3> installationItems() {
  return {platform::executableItem(), "LICENSE.md", "licenses"};
}

// One handled item: where it now lies, and where the item it replaced lies
// (empty when nothing was replaced).
struct Move {
  std::string to;
  std::string backup;
};

// Removes the lock directory when the activation ends, however it ends.
class InstallLock {
 public:
  InstallLock(Disk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  ~InstallLock() { disk_.removeAll(path_); }  // Nothing to do about a failure here.

 private:
  Disk& disk_;
  std::string path_;
};

// Moves each staged item into place, the replaced one into the backup
// directory first; appends a record for every item whose target was handled.
MaybeError moveItems(const std::string& staging, const std::string& installation,
                     const std::string& backup_dir, Disk& disk, std::vector<Move>& moves) {
  const auto items = installationItems();
  for (size_t index = 0; index < items.size(); ++index) {
    std::string item(items[index]);
    std::string target = joinPath(installation, item);
    if (auto err = disk.makeDirAll(parentDir(target), 0755)) return err;
    std::string backup;
    if (auto existing = disk.status(target, Links::noFollow); !existing) {
      if (!existing.error().isNotExist()) return existing.error();
    } else {
      backup = joinPath(backup_dir, std::to_string(index));
      if (auto err = disk.rename(target, backup)) return err;
    }
    moves.push_back({target, backup});
    if (auto err = disk.rename(joinPath(staging, item), target)) return err;
  }
  return std::nullopt;
}

// Undoes the moves, the last one first, stopping at the first step that fails.
MaybeError rollBack(const std::vector<Move>& moves, Disk& disk) {
  for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
    if (auto err = disk.removeAll(move->to)) return err;
    if (move->backup.empty()) continue;
    if (auto err = disk.rename(move->backup, move->to)) return err;
  }
  return std::nullopt;
}

}  // namespace

MaybeError activate(const std::string& staging, const std::string& installation, Disk& disk) {
  for (std::string_view item : installationItems()) {
    if (auto staged = disk.status(joinPath(staging, item), Links::follow); !staged)
      return staged.error();
  }

  std::string lock_path = joinPath(installation, ".install-lock");
  if (auto err = disk.makeDir(lock_path, 0700)) return Error::wrap("acquiring install lock", *err);
  InstallLock lock(disk, lock_path);

  Result<std::string> backup_dir = disk.makeTempDir(installation, ".backup-");
  if (!backup_dir) return backup_dir.error();

  std::vector<Move> moves;
  MaybeError failure = moveItems(staging, installation, *backup_dir, disk, moves);
  if (failure) {
    if (auto err = rollBack(moves, disk)) {
      // The backup directory stays, with whatever it still holds, for a restore by hand.
      return Error::withCause(
          failure->text() + "; restore from " + *backup_dir + ": " + err->text(), *failure);
    }
  }

  if (auto err = disk.removeAll(*backup_dir)) {
    if (failure) return Error::join({*failure, *err});
    return err;
  }
  return failure;
}

MaybeError activate(const std::string& staging, const std::string& installation) {
  return activate(staging, installation, systemDisk());
}

}  // namespace qv
