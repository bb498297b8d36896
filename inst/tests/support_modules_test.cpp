// Finding, listing and configuring support modules, also ones that misbehave.

#include "base/text.h"
#include "config/databases.h"
#include "config/module_list.h"
#include "installer.h"
#include "kvxutil.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

constexpr const char* kListeners = "listener_ZYN-ORVCALLER";

std::string current_directory() {
  char path[CO_CURR_DIR_SIZE];
  co_get_curr_dir(path);
  return path;
}

class ModuleDiscovery : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    fs::create_directories(modules_);
  }

  // fs::copy fails when the target exists, so a name can be installed once in a test.
  void install(const char* module, const char* name) { fs::copy(module, modules_ / name); }

  // Runs the command, configures the first item of its list, and gives the items as they came.
  static Texts configure_first(const char* command, CfgResult expected) {
    Texts items;
    // The list is examined while the dialog is open. The items are noted before the first is
    // configured, so a change of state shows only in the list of the next call.
    user.in_dialog = [&](const void* list) {
      const auto* first = static_cast<const config_element*>(list);
      // A failed ASSERT leaves only this handler, not the test that called.
      ASSERT_TRUE(first != nullptr);
      for (const config_element* item = first; item != nullptr; item = item->next.get()) {
        items.push_back(item->dll_name + ' ' + item->description + (item->enabled ? " on" : ""));
      }
      EXPECT_EQ(configure(*first), expected);
    };
    EXPECT_EQ(run(command), INST_OK);
    return items;
  }

  // The type held in config_entry decides which function is called. std::get throws if it is
  // neither kind of dialog.
  static CfgResult configure(const config_element& item) {
    if (const auto* dialog = std::get_if<LsmConfigDialog>(&item.config_entry)) {
      return cfg_configure_lsm(0, item.network, item.description, *dialog, glb_cdm_handle);
    }
    std::string name = item.dll_name;
    return cfg_configure_vsm(0, name, std::get<VsmConfigDialog>(item.config_entry), glb_cdm_handle);
  }

  // The commands see this directory as D:\MODULES.
  fs::path modules_ = support::root() / "drives/d/MODULES";
};

// Of the three files, one is plain text and one a video module under a link module's name, so only
// the third contributes networks. The second call adds a backslash to the path and must find the
// same list, with the first network now on.
TEST_F(ModuleDiscovery, ListsNetworksAndSkipsWhatIsNoModule) {
  support::write_file(modules_ / "kvxlsm0.dll", "This is no library.");
  install(KVX_VIDEO_MODULE, "kvxlsm1.dll");
  install(KVX_LINK_MODULE, "kvxlsm2.dll");

  EXPECT_THAT(configure_first("CONFIG_LSMS d:\\MODULES", CFG_ENABLED),
              ElementsAre("KVXLSM2 Ring network", "KVXLSM2 WIRE"));
  EXPECT_THAT(configure_first("CONFIG_LSMS d:\\MODULES\\", CFG_UNCHANGED),
              ElementsAre("KVXLSM2 Ring network on", "KVXLSM2 WIRE"));
  // The file that proved to be no link module is recorded all the same, with an empty value.
  EXPECT_EQ(record(1, "link_support_modules", "KVXLSM1"), "");
  EXPECT_EQ(record(1, "WIRE", "DLL"), with_nul("KVXLSM2"));

  EXPECT_EQ(current_directory(), "C:\\");
  // Overwriting the modules works only if they have been released. The paths have no backslash
  // after the drive, so they also need the current directory of D: to be the root still.
  for (const char* unloaded : {"D:MODULES\\KVXLSM1.DLL", "D:MODULES\\KVXLSM2.DLL"}) {
    EXPECT_EQ(co_copy_file(unloaded, "CONFIG.SYS"), CO_FILE_OK) << unloaded;
  }
}

// As on a medium that gives every file to everyone: the modules are the distribution's own.
TEST_F(ModuleDiscovery, LoadsTheModulesOfAFolderThatOthersMayWrite) {
  install(KVX_LINK_MODULE, "kvxlsm2.dll");
  fs::permissions(modules_ / "kvxlsm2.dll", fs::perms::all);
  fs::permissions(modules_, fs::perms::all);
  EXPECT_THAT(configure_first("CONFIG_LSMS d:\\MODULES", CFG_ENABLED),
              ElementsAre("KVXLSM2 Ring network", "KVXLSM2 WIRE"));
}

// A link module under the name KVXVSM1 is passed over. Each call then shows the state that the
// previous one stored: off, on, and off again.
TEST_F(ModuleDiscovery, ListsAVideoModuleAsItWasStored) {
  install(KVX_LINK_MODULE, "KVXVSM1.DLL");
  install(KVX_VIDEO_MODULE, "KVXVSM2.DLL");
  const char* command = "CONFIG_VSMS D:\\MODULES";
  EXPECT_THAT(configure_first(command, CFG_ENABLED), ElementsAre("KVXVSM2 Camera"));
  EXPECT_THAT(configure_first(command, CFG_DISABLED), ElementsAre("KVXVSM2 Camera on"));
  EXPECT_THAT(configure_first(command, CFG_ENABLED), ElementsAre("KVXVSM2 Camera"));

  // The handler of the last call refers to a list local to that call, so it must go before another
  // dialog opens.
  user.in_dialog = nullptr;
  user.answers = {IDC_STOP};
  EXPECT_EQ(run(command), INST_STOP);
}

TEST_F(ModuleDiscovery, ReportsABadDirectoryAndTheLackOfAnyNetwork) {
  // "D:" names the current directory of the drive, which exists but holds no modules. Whatever the
  // path, the search must come back to the directory it started from.
  for (const char* command :
       {"CONFIG_LSMS D:\\NONE", "CONFIG_VSMS Q:\\", "CONFIG_VSMS MODULES", "CONFIG_LSMS D:"}) {
    EXPECT_EQ(run(command), INST_CONTINUE) << command;
    EXPECT_EQ(current_directory(), "C:\\");
  }
  EXPECT_EQ(run("CONFIG_VSMS D:\\MODULES"), INST_OK);
  define(1, kConfigDatabase.path());
  // A folder without modules is no failure for CONFIG_VSMS, nor for CONFIG_LSMS once a listener is
  // on record.
  set_record(1, kListeners, "RING", "address");
  EXPECT_EQ(run("CONFIG_LSMS D:\\MODULES"), INST_OK);
  EXPECT_THAT(user.requests, ElementsAre("box 2016", "box 2017", "box 2017", "box 2067"));
}

// What the modules below answer, and what they were shown.
struct Module {
  // The defaults are those of a module that behaves: it announces four bytes, delivers four,
  // enables itself and succeeds. A test names only the fields in which its module differs.
  std::string bytes = "1234";
  u32 size = 4;
  u32 length = 4;
  u32 enabled = 1;
  u32 result = 0;
  std::string shown;
} module;

// On entry *length is the room in the buffer and limits the copy, so a module that reports a false
// length still writes within bounds. No closing zero is added, and the rest of the buffer stays as
// the caller left it.
u32 fill(void* buffer, u32* length) {
  module.bytes.copy(static_cast<char*>(buffer), *length);
  *length = module.length;
  return module.result;
}

u32 link_query(const char*, u32 action, char* buffer, u32* length) {
  if (action == LSM_NETWORKS || action == LSM_DESCRIPTION) return fill(buffer, length);
  *length = module.size;
  return LSM_OK;
}

u32 link_dialog(HWND, const char*, u32 action, void* address, u32* address_length,
                void* configuration, u32* configuration_length, u32* enabled) {
  *configuration_length = 1;
  if (action == LSM_QUERY_SIZES) {
    *address_length = module.size;
    return LSM_OK;
  }
  // What the dialog was given is noted before fill overwrites the address, for instance "4 on
  // 1234": the action, the state and the address.
  module.shown = std::to_string(action) + (*enabled != 0 ? " on " : " off ");
  module.shown += text::in_field({static_cast<char*>(address), *address_length});
  *static_cast<char*>(configuration) = 'c';
  *enabled = module.enabled;
  return fill(address, address_length);
}

u32 video_dialog(HWND, u32 action, void* configuration, u32* length) {
  if (action != VSM_QUERY_SIZE) return fill(configuration, length);
  *length = module.size;
  return VSM_OK;
}

// Calls the configuration functions directly, with dialogs that answer from the global module.
// Each call replaces that object, so shown starts out empty. Database 1 must be defined for the
// records to have a place.
class ModuleConfiguration : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    define(1, kConfigDatabase.path());
  }

  static CfgResult link(const Module& behaviour) {
    module = behaviour;
    return cfg_configure_lsm(0, "NET", "A network", link_dialog, glb_cdm_handle);
  }

  static CfgResult video(const Module& behaviour) {
    module = behaviour;
    std::string name = "kvxvsm1";
    return cfg_configure_vsm(0, name, video_dialog, glb_cdm_handle);
  }
};

TEST_F(ModuleConfiguration, FollowsANetworkThroughItsLife) {
  struct Step {
    Module behaviour;
    const char* shown;
    std::optional<std::string> address;
    CfgResult result;
    bool disabled;
  };
  // The steps build on each other's records. A network first stored as disabled gives
  // CFG_UNCHANGED, because it was off before; a new address alone gives CFG_OK; disabling counts
  // for more than a new address. With size 1 the stored "13" does not fit, so the dialog opens as
  // for a new network. Deleting takes the address and CONFIG away but leaves DISABLED.
  const Step steps[] = {
      {{.result = LSM_DELETE}, "2 off ", {}, CFG_DELETED, false},
      {{.enabled = 0}, "2 off ", "1234", CFG_UNCHANGED, true},
      {{}, "4 off 1234", "1234", CFG_ENABLED, false},
      {{}, "4 on 1234", "1234", CFG_UNCHANGED, false},
      {{.bytes = "13", .length = 2}, "4 on 1234", "13", CFG_OK, false},
      {{.result = LSM_CANCEL}, "4 on 13", "13", CFG_UNCHANGED, false},
      {{.size = 1, .result = LSM_CANCEL}, "2 off ", "13", CFG_UNCHANGED, false},
      {{.enabled = 0}, "4 on 13", "1234", CFG_DISABLED, true},
      {{.result = LSM_DELETE}, "4 off 1234", {}, CFG_DELETED, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(&step - steps);
    EXPECT_EQ(link(step.behaviour), step.result);
    EXPECT_EQ(module.shown, step.shown);
    EXPECT_EQ(record(1, kListeners, "NET"), step.address);
    EXPECT_EQ(record(1, "NET", "CONFIG").has_value(), step.address.has_value());
    EXPECT_EQ(record(1, "NET", "DISABLED").has_value(), step.disabled);
  }
}

TEST_F(ModuleConfiguration, StoresNothingFromADialogThatFailsOrLies) {
  EXPECT_EQ(link({.result = LSM_SYSTEM_ERROR}), CFG_DIALOG_FAILED);
  EXPECT_EQ(video({.result = VSM_SYSTEM_ERROR}), CFG_DIALOG_FAILED);
  EXPECT_EQ(video({.result = VSM_CANCEL}), CFG_UNCHANGED);
  // An unknown result, five bytes in a buffer of four and an impossible size must each be refused,
  // for both kinds of module.
  for (const auto configure : {link, video}) {
    EXPECT_EQ(configure({.result = 99}), CFG_DIALOG_FAILED);
    EXPECT_EQ(configure({.length = 5}), CFG_DIALOG_FAILED);
    EXPECT_EQ(configure({.size = 0xFFFFFFFF}), CFG_NO_MEMORY);
  }
  // A link module may deliver less than it announced, such as two bytes of four in the steps
  // above. A video module may not: three of four fail, and so do three of three.
  EXPECT_EQ(video({.size = 3, .length = 3}), CFG_DIALOG_FAILED);
  EXPECT_EQ(video({.length = 3}), CFG_DIALOG_FAILED);

  // Only the two system errors at the start are reported to the user; the other failures show in
  // the result alone.
  EXPECT_THAT(user.requests, ElementsAre("system error", "system error"));
  EXPECT_FALSE(cfg_has_listener(glb_cdm_handle) || record(1, "video_support_modules", "KVXVSM1"));
}

TEST_F(ModuleConfiguration, ReportsWhatCannotBeStored) {
  // With the key full, DISABLED is the only record that cannot be written.
  ASSERT_EQ(link({}), CFG_ENABLED);
  // The 63 subkeys join those that the first call stored. Existing records can still be rewritten,
  // but a new one finds no room.
  for (int subkey = 1; subkey < 64; ++subkey) {
    set_record(1, "NET", std::to_string(subkey).c_str(), "");
  }
  EXPECT_EQ(link({.enabled = 0}), CFG_WRITE_FAILED);

  support::write_file("ORV/WORK/KVXCONF.DB", "This is no database.");
  EXPECT_EQ(link({}), CFG_WRITE_FAILED);
  EXPECT_EQ(video({}), CFG_WRITE_FAILED);
}

TEST_F(ModuleConfiguration, ListsNoNetworksFromABadList) {
  // With four bytes of room, "FULL" leaves no closing zero and "NET" only one, while a list needs
  // one zero after the last name and another to end it. "N" leaves room for both and is accepted
  // below.
  const Module bad_lists[] = {
      {.bytes = ""},        {.bytes = "FULL"},
      {.bytes = "NET"},     {.bytes = "N", .length = 5},
      {.size = 0xFFFFFFFF}, {.bytes = "N", .result = 1},
  };
  ConfigList list;
  const auto build = [&list](const Module& behaviour) {
    module = behaviour;
    return cfg_build_lsm_list(link_query, link_dialog, list, "M", 0, "", glb_cdm_handle);
  };
  for (const Module& each : bad_lists) EXPECT_EQ(build(each), CFG_FAILED) << &each - bad_lists;
  // A refused list must leave no items behind, since the same list object is used again.
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(build({.bytes = "N"}), CFG_OK);
}

}  // namespace
