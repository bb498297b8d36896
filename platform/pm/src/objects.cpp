// Desktop objects. The files are all there is to them, so what the user moves is found where it
// lies now, and what the user deletes is gone.

#include "pm/objects.h"

#include <vector>

#include "base/text.h"
#include "desktop_entry.h"
#include "host/root.h"
#include "last_error.h"
#include "pm/desktop.h"
#include "root_files.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSetupKeys[] = {"OBJECTID",   "ICONFILE",   "EXENAME",
                                           "PARAMETERS", "STARTUPDIR", "SHADOWID"};

struct SystemFolder {
  std::string_view id;
  const char* name;
};
constexpr SystemFolder kSystemFolders[] = {{"<WP_DESKTOP>", "desktop"}, {"<WP_START>", "startup"}};

constexpr const char* kFolderEntry = ".directory";
constexpr const char* kEntryExtension = ".desktop";

// Programs and their shadows are both launchers.
enum class Kind { kFolder, kLauncher };

struct Object {
  Kind kind;
  fs::path path;
  Settings settings;
};

// Goes by character: the second byte of one may equal a caret.
std::vector<std::string> split_setup(const char* setup) {
  std::vector<std::string> pairs(1);
  for (const char* at = setup; *at != '\0';) {
    const bool escaped = at[0] == '^' && (at[1] == ';' || at[1] == '^');
    if (escaped) ++at;
    const char* next = WinNextChar(0, 0, 0, at);
    if (*at == ';' && !escaped) {
      pairs.emplace_back();
    } else {
      pairs.back().append(at, next);
    }
    at = next;
  }
  return pairs;
}

Settings parse_setup(const char* setup) {
  Settings settings;
  for (const std::string& pair : split_setup(setup)) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos) continue;
    std::string key = text::upper(pair.substr(0, equals));
    std::erase(key, ' ');
    if (std::ranges::count(kSetupKeys, key) != 0) settings[key] = pair.substr(equals + 1);
  }
  return settings;
}

// Links are passed over: they may lead out of the root.
void collect_objects(const fs::path& folder, std::vector<Object>* objects) {
  std::error_code error;
  for (fs::directory_iterator each(folder, error); each != end(each); each.increment(error)) {
    const fs::path& path = each->path();
    if (each->is_symlink(error)) continue;
    if (each->is_directory(error)) {
      objects->push_back({Kind::kFolder, path, read_settings(path / kFolderEntry)});
      collect_objects(path, objects);
    } else if (path.extension() == kEntryExtension) {
      objects->push_back({Kind::kLauncher, path, read_settings(path)});
    }
  }
}

// The root's objects as they stand, kept from other callers meanwhile.
class Desktop {
 public:
  Desktop() {
    for (const SystemFolder& folder : kSystemFolders) {
      const fs::path path = host::root() / folder.name;
      std::error_code error;
      fs::create_directory(path, error);
      objects_.push_back({Kind::kFolder, path, {{"OBJECTID", std::string(folder.id)}}});
      collect_objects(path, &objects_);
    }
  }

  const Object* find(Kind kind, const std::string& id) const {
    const auto found = std::find_if(objects_.begin(), objects_.end(), [&](const Object& each) {
      return each.kind == kind && setting(each.settings, "OBJECTID") == id;
    });
    return id.empty() || found == objects_.end() ? nullptr : &*found;
  }

  const std::vector<Object>& objects() const { return objects_; }

 private:
  FolderLock lock_{host::root() / "drives"};
  std::vector<Object> objects_;
};

bool is_system_folder(const Object& object) { return object.path.parent_path() == host::root(); }

// An object keeps its file until its title or its folder changes.
fs::path path_for(const Object& object, const fs::path& folder, const Object* old) {
  const std::string title = setting(object.settings, "TITLE");
  if (old != nullptr && old->path.parent_path() == folder &&
      setting(old->settings, "TITLE") == title) {
    return old->path;
  }
  return free_path(folder, host::to_utf8(title),
                   object.kind == Kind::kFolder ? "" : kEntryExtension);
}

// What the old folder holds stays in it.
bool store_folder(const Object& folder, const Object* old) {
  std::error_code error;
  if (old != nullptr) {
    fs::rename(old->path, folder.path, error);
  } else {
    fs::create_directory(folder.path, error);
  }
  if (error) return false;
  const bool stored =
      write_whole_file(folder.path / kFolderEntry, folder_entry(folder.settings), FileKind::kPlain);
  if (!stored && old == nullptr) fs::remove(folder.path, error);
  return stored;
}

bool store_launcher(const Object& launcher, const Settings& program, const Object* old) {
  const std::optional<std::string> entry = program_entry(launcher.settings, program);
  if (!entry || !write_whole_file(launcher.path, *entry, FileKind::kRunnable)) return false;
  std::error_code error;
  if (old != nullptr && old->path != launcher.path) fs::remove(old->path, error);
  return !error;
}

// A shadow holds a copy of its program's command, so it is written again with the program.
bool store_program(const Desktop& desktop, Object program, const Object* old) {
  program.settings.erase("SHADOWID");
  if (!store_launcher(program, program.settings, old)) return false;
  const std::string id = setting(program.settings, "OBJECTID");
  return id.empty() || std::ranges::all_of(desktop.objects(), [&](const Object& each) {
           return each.kind != Kind::kLauncher || setting(each.settings, "SHADOWID") != id ||
                  store_launcher(each, program.settings, nullptr);
         });
}

bool store_shadow(const Desktop& desktop, const Object& shadow, const Object* old) {
  const Object* program = desktop.find(Kind::kLauncher, setting(shadow.settings, "SHADOWID"));
  return program != nullptr && program != old && store_launcher(shadow, program->settings, old);
}

bool store(const Desktop& desktop, std::string_view object_class, const Object& object,
           const Object* old) {
  if (object_class == "WPFolder") return store_folder(object, old);
  if (object_class == "WPProgram") return store_program(desktop, object, old);
  return object_class == "WPShadow" && store_shadow(desktop, object, old);
}

HOBJECT create_object(std::string_view object_class, Settings settings, const char* location,
                      u32 flags) {
  const Desktop desktop;
  const Object* folder = desktop.find(Kind::kFolder, location);
  if (folder == nullptr) return 0;

  Object object{
      object_class == "WPFolder" ? Kind::kFolder : Kind::kLauncher, {}, std::move(settings)};
  const Object* old = desktop.find(object.kind, setting(object.settings, "OBJECTID"));
  if (old != nullptr && is_system_folder(*old)) return 0;
  if (old != nullptr && flags == CO_UPDATEIFEXISTS) {
    object.settings.insert(old->settings.begin(), old->settings.end());
    object.path = path_for(object, old->path.parent_path(), old);
  } else if (old == nullptr || flags == CO_REPLACEIFEXISTS) {
    object.path = path_for(object, folder->path, old);
  } else {
    return 0;
  }
  return store(desktop, object_class, object, old) ? fs::hash_value(object.path) | 1 : 0;
}

}  // namespace
}  // namespace pm

HOBJECT WinCreateObject(const char* object_class, const char* title, const char* setup,
                        const char* location, u32 flags) {
  if (host::root().empty()) return pm::fail<HOBJECT>(PMERR_NO_RESOURCES);
  if (*title == '\0') return pm::fail<HOBJECT>(PMERR_INVALID_PARM);
  pm::Settings settings = pm::parse_setup(setup);
  settings["TITLE"] = title;
  const HOBJECT object = pm::create_object(object_class, std::move(settings), location, flags);
  return object != 0 ? object : pm::fail<HOBJECT>(PMERR_OBJECT_NOT_CREATED);
}
