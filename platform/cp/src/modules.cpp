// Loads libraries and finds their entry points.

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>

#include <filesystem>
#include <map>

#include "code_page.h"
#include "cp/programs.h"
#include "file_use.h"
#include "host/guarded.h"
#include "search_path.h"

namespace {

constexpr std::string_view kExtension = ".DLL";

// Each descriptor in `loads` stands for one dlopen by DosLoadModule that has not been closed, so
// their number is the load count.
struct Module {
  void* library;
  std::vector<cp::Descriptor> loads;  // each keeps the file in use
  bool linked = false;                // it came with the program, so its handle never ends
};

// The host's loader is never called with the table locked: a library may call back as it loads.
struct Modules {
  // The host returns the same pointer for a library that is loaded again, so both loads share one
  // handle.
  HMODULE handle_of(void* library) {
    for (const auto& [handle, module] : table) {
      if (module.library == library) return handle;
    }
    // Handles count up from 1 and leave gaps unfilled, so one whose entry was erased finds
    // nothing, and 0 can mean none.
    table[++last].library = library;
    return last;
  }

  // The pointer is good only while the table stays locked, since another thread may erase the
  // entry.
  Module* find(HMODULE handle) {
    const auto entry = table.find(handle);
    return entry != table.end() ? &entry->second : nullptr;
  }

  std::map<HMODULE, Module> table;
  HMODULE last = 0;
};

template <typename Record>
bool read_record(int file, u64 offset, Record* record) {
  return pread(file, record, sizeof *record, static_cast<off_t>(offset)) == sizeof *record;
}

// The host's loader crashes on a library whose end is missing.
bool is_whole(int file, u64 size) {
  ElfW(Ehdr) header;
  if (!read_record(file, 0, &header)) return false;
  for (u64 at = 0; at < header.e_phnum; ++at) {
    ElfW(Phdr) segment;
    if (!read_record(file, header.e_phoff + at * sizeof segment, &segment)) return false;
    // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that could
    // overflow. With a size of 1000, an offset of 900 and 200 bytes, 200 > 100 fails.
    if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) return false;
  }
  return true;
}

// The host also finds the symbols of the libraries that this one uses.
bool belongs_to(void* library, void* address) {
  // Each loaded library has one link map, so equal pointers mean that the symbol lies in this very
  // library.
  void* wanted = nullptr;
  void* owner = nullptr;
  Dl_info symbol;
  return dlinfo(library, RTLD_DI_LINKMAP, &wanted) == 0 &&
         dladdr1(address, &symbol, &owner, RTLD_DL_LINKMAP) != 0 && owner == wanted;
}

// Names are copied out during the walk, so that the caller opens libraries only after it is over.
std::vector<std::filesystem::path> libraries_in_process() {
  std::vector<std::filesystem::path> paths;
  const auto note = [](dl_phdr_info* library, std::size_t, void* list) {
    static_cast<decltype(paths)*>(list)->emplace_back(library->dlpi_name);
    // Anything but 0 would end the walk early.
    return 0;
  };
  dl_iterate_phdr(note, &paths);
  return paths;
}

}  // namespace

APIRET DosLoadModule(const char* name, HMODULE* module) {
  if (module == nullptr) return ERROR_INVALID_PARAMETER;
  std::string path;
  if (const APIRET rc =
          cp::search_file(name, kExtension, cp::SearchOrder::kSystemFirstSafeCurrent, &path)) {
    return rc;
  }
  cp::Descriptor file;
  struct stat status;
  if (const APIRET rc = cp::open_in_use(path, O_RDONLY, &file, &status)) return rc;
  void* library = is_whole(file.get(), status.st_size) ? dlopen(path.c_str(), RTLD_NOW) : nullptr;
  if (library == nullptr) return ERROR_BAD_EXE_FORMAT;

  const host::Guarded<Modules> modules;
  *module = modules->handle_of(library);
  modules->find(*module)->loads.push_back(std::move(file));
  return NO_ERROR;
}

APIRET DosFreeModule(HMODULE module) {
  void* library = nullptr;
  {
    const host::Guarded<Modules> modules;
    Module* entry = modules->find(module);
    // A library known only through DosQueryModuleHandle has no loads to free, though its handle
    // serves DosQueryProcAddr.
    if (entry == nullptr || entry->loads.empty()) return ERROR_INVALID_HANDLE;
    // Copied first, because the erase below destroys the entry. After two loads, the first free
    // leaves one descriptor and the second erases the handle, unless the library is linked.
    library = entry->library;
    entry->loads.pop_back();
    if (entry->loads.empty() && !entry->linked) modules->table.erase(module);
  }
  return dlclose(library) == 0 ? NO_ERROR : ERROR_GEN_FAILURE;
}

APIRET DosQueryProcAddr(HMODULE module, const char* name, void** address) {
  if (name == nullptr || address == nullptr) return ERROR_INVALID_PARAMETER;
  void* library = nullptr;
  if (const host::Guarded<Modules> modules; const Module* entry = modules->find(module)) {
    library = entry->library;
  }
  if (library == nullptr) return ERROR_INVALID_HANDLE;
  void* symbol = dlsym(library, name);
  if (symbol == nullptr || !belongs_to(library, symbol)) return ERROR_PROC_NOT_FOUND;
  *address = symbol;
  return NO_ERROR;
}

APIRET DosQueryModuleHandle(const char* name, HMODULE* module) {
  if (name == nullptr || module == nullptr) return ERROR_INVALID_PARAMETER;
  const std::wstring wanted = cp::folded(cp::file_name_of(name, kExtension));
  for (const std::filesystem::path& path : libraries_in_process()) {
    if (cp::folded(path.filename().native()) != wanted) continue;
    // RTLD_NOLOAD gives nothing if the library has been unloaded since the list was made. On
    // success it adds a reference, which must be given back or kept.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) continue;

    // Asking counts no load, but a library that is new to the table stays for its handle's sake.
    bool known = false;
    {
      const host::Guarded<Modules> modules;
      *module = modules->handle_of(library);
      Module* entry = modules->find(*module);
      // Read before `linked` is set. If the table already had a reference, the new one is surplus
      // and is closed below, after unlocking; otherwise it stays open to back the handle.
      known = entry->linked || !entry->loads.empty();
      if (!known) entry->linked = true;
    }
    if (known) dlclose(library);
    return NO_ERROR;
  }
  return ERROR_MOD_NOT_FOUND;
}
