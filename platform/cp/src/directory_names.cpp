#include "directory_names.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <list>
#include <set>

#include "base/scope_exit.h"
#include "code_page.h"
#include "descriptor.h"
#include "host/guarded.h"
#include "host_errors.h"

namespace cp {
namespace {

// A smaller directory is read anew for each name.
constexpr std::size_t kLargeDirectory = 64;
constexpr std::size_t kMostIndexes = 8;

// On these every change is reported; on a network drive those of other machines are not.
constexpr long kLocalFileSystems[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC,
                                      F2FS_SUPER_MAGIC, TMPFS_MAGIC,     OVERLAYFS_SUPER_MAGIC};

bool is_local(const std::string& directory) {
  struct statfs volume;
  return statfs(directory.c_str(), &volume) == 0 &&
         std::ranges::count(kLocalFileSystems, volume.f_type) != 0;
}

// Holds every name of one directory, and perhaps some that have gone since.
class Index {
 public:
  Index(const HostFile& directory, int watch)
      : device_(directory.status.st_dev), inode_(directory.status.st_ino), watch_(watch) {}

  bool is_of(const HostFile& directory) const {
    return directory.status.st_dev == device_ && directory.status.st_ino == inode_;
  }
  int watch() const { return watch_; }

  void add(const std::string& name) { names_.emplace(folded(name), name); }

  std::optional<std::string> find(const std::string& directory, const std::wstring& key) {
    auto entry = names_.lower_bound({key, ""});
    for (; entry != names_.end() && entry->first == key; entry = names_.erase(entry)) {
      struct stat status;
      const std::string path = directory + "/" + entry->second;
      if (lstat(path.c_str(), &status) == 0 || errno != ENOENT) return entry->second;
    }
    return std::nullopt;
  }

 private:
  dev_t device_;
  ino_t inode_;
  int watch_;
  std::set<std::pair<std::wstring, std::string>> names_;
};

// The indexes of large directories. The host reports each new name, whoever made it, before the
// call that made it returns.
class Indexes {
 public:
  // Up to date, or null.
  Index* of(const HostFile& directory) {
    if (!indexes_.empty()) read_reports();
    const auto index = std::ranges::find_if(indexes_, [&](auto& i) { return i.is_of(directory); });
    return index != indexes_.end() ? &*index : nullptr;
  }

  // Does nothing where the host cannot keep the index true.
  void add(const HostFile& directory) {
    if (of(directory) != nullptr || !is_local(directory.path)) return;
    if (!reports_) reports_ = Descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (indexes_.size() == kMostIndexes) drop_oldest();

    // The watch comes first, so that no name falls between the listing and the reports.
    const int watch = inotify_add_watch(reports_.get(), directory.path.c_str(),
                                        IN_CREATE | IN_MOVED_TO | IN_MASK_CREATE);
    if (watch < 0) return;
    std::vector<DirectoryEntry> entries;
    if (list_directory(directory.path, &entries) != NO_ERROR) {
      inotify_rm_watch(reports_.get(), watch);
      return;
    }
    Index& index = indexes_.emplace_back(directory, watch);
    for (const DirectoryEntry& entry : entries) index.add(entry.name);
  }

 private:
  void drop_oldest() {
    inotify_rm_watch(reports_.get(), indexes_.front().watch());
    indexes_.pop_front();
  }

  // A read that left room for the longest report has taken all there were.
  void read_reports() {
    alignas(inotify_event) char buffer[4096];
    constexpr std::size_t kLongestReport = sizeof(inotify_event) + NAME_MAX + 1;
    for (std::size_t room = 0; room < kLongestReport;) {
      const ssize_t size = read(reports_.get(), buffer, sizeof buffer);
      if (size <= 0) return;
      for (const char* at = buffer; at < buffer + size;) {
        const auto* report = reinterpret_cast<const inotify_event*>(at);
        apply(*report);
        at += sizeof(inotify_event) + report->len;
      }
      room = sizeof buffer - static_cast<std::size_t>(size);
    }
  }

  void apply(const inotify_event& report) {
    if ((report.mask & IN_Q_OVERFLOW) != 0) {
      while (!indexes_.empty()) drop_oldest();
    }
    const auto index = std::ranges::find(indexes_, report.wd, &Index::watch);
    if (index == indexes_.end()) return;
    if ((report.mask & IN_IGNORED) != 0) {
      indexes_.erase(index);
    } else if (report.len != 0) {
      index->add(report.name);
    }
  }

  Descriptor reports_;
  std::list<Index> indexes_;
};

}  // namespace

APIRET list_directory(const std::string& directory, std::vector<DirectoryEntry>* entries) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return from_errno(errno);
  const ScopeExit close_listing([&] { closedir(listing); });
  while (true) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) return errno == 0 ? NO_ERROR : from_errno(errno);
    entries->push_back({entry->d_name, entry->d_type});
  }
}

std::optional<std::string> find_name(const HostFile& directory, const std::string& name) {
  const std::wstring key = folded(name);
  if (const host::Guarded<Indexes> indexes; Index* index = indexes->of(directory)) {
    return index->find(directory.path, key);
  }

  // In a directory that cannot be listed only exact names are found.
  std::vector<DirectoryEntry> entries;
  list_directory(directory.path, &entries);
  if (entries.size() >= kLargeDirectory) host::Guarded<Indexes>()->add(directory);

  std::optional<std::string> found;
  for (const DirectoryEntry& entry : entries) {
    if (folded(entry.name) == key && (!found || entry.name < *found)) found = entry.name;
  }
  return found;
}

}  // namespace cp
