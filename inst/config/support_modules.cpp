// Runs a module's own configuration dialog and stores the outcome. The lengths that a module gives
// are never trusted.

#include "config/support_modules.h"

#include <algorithm>

#include "characters.h"
#include "config/module_records.h"
#include "config/records.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("utcfig.obj");

// A record of the configuration database, in a buffer of the size that the module asked for.
class Setting {
 public:
  // Keeps the key and subkey as bare pointers, so the strings behind them must outlive the object
  // and stay unmodified.
  Setting(CDM_HANDLE handle, const char* key, const char* subkey, u32 size)
      : handle_(handle), key_(key), subkey_(subkey), buffer_(size, '\0'), length_(size) {}

  // For the module, which sets the length to what it has used.
  void* buffer() { return buffer_.data(); }
  u32* length() { return &length_; }

  // Must hold before store, which reads length_ bytes from the buffer whatever its size is.
  bool fits() const { return length_ <= buffer_.size(); }
  std::string_view value() const { return std::string_view(buffer_).substr(0, length_); }
  // Compares only the bytes that the module says it used, so zero padding behind them does not
  // count as a change. Meaningful only after load.
  bool changed() const { return !loaded_.starts_with(value()); }

  // False when nothing is stored, or more than the buffer holds.
  bool load() {
    // A separate length, so that length_ keeps the full buffer size, which is what the module is
    // told it may fill.
    u32 length = buffer_.size();
    const CDM_RC rc =
        cdm_read(handle_, kConfigDatabase.id, key_, subkey_, CDM_DATA, buffer(), &length);
    loaded_ = buffer_;
    return rc == CDM_OK && length != 0;
  }

  void clear() { buffer_.assign(buffer_.size(), '\0'); }

  bool store() const {
    return cdm_write(handle_, kConfigDatabase.id, key_, subkey_, buffer_.data(), length_) == CDM_OK;
  }

  // True when the record is gone, or never was there.
  bool remove() const {
    const CDM_RC rc = cdm_delete(handle_, kConfigDatabase.id, key_, subkey_, CDM_SUBKEY);
    kTrace.value("Deleted record, rc", rc);
    // A missing record counts as success, so enabling a network that was not disabled does not
    // fail.
    return rc == CDM_OK || is_not_found(rc);
  }

  // Asks for the length only and ignores it, so an empty record exists here, whereas load returns
  // false for one.
  bool exists() const {
    u32 length = 0;
    return cdm_read(handle_, kConfigDatabase.id, key_, subkey_, CDM_DATA | CDM_LENGTH, nullptr,
                    &length) == CDM_OK;
  }

  void trace() const { kTrace.buffer("Data", value().data(), value().size()); }

 private:
  CDM_HANDLE handle_;
  const char* key_;
  const char* subkey_;
  std::string buffer_;
  std::string loaded_;
  u32 length_;
};

// The address lies under the common listeners key with the network as subkey; the other two lie
// under the network's own name. The disabled record has size 0, since only its presence matters.
struct NetworkSettings {
  Setting address;
  Setting configuration;
  Setting disabled;
};

CfgResult dialog_failed(ModuleType type, const char* reason, u32 rc) {
  kTrace.error().value(reason, rc);
  const bool video = type == kVideoModule;
  // The two kinds of module have their own codes for a system error, so the type picks the one to
  // compare with. The extra message is shown only for that code; the result is the same either
  // way.
  if (video ? rc == VSM_SYSTEM_ERROR : rc == LSM_SYSTEM_ERROR) {
    kTrace.error().note(video ? "Got Sys error from VSM!!" : "Got Sys error from LSM!!");
    show_module_system_error();
  }
  return CFG_DIALOG_FAILED;
}

CfgResult fail(const char* reason, CfgResult result) {
  kTrace.error().note(reason);
  return result;
}

CfgResult store_network(const NetworkSettings& settings, bool was_enabled, bool enabled) {
  const auto& [address, configuration, disabled] = settings;
  // Tested before anything is written, so a bad length leaves all three records as they were.
  if (!address.fits() || !configuration.fits()) return fail("Bad length", CFG_DIALOG_FAILED);
  configuration.trace();
  const bool marked = enabled ? disabled.remove() : disabled.store();
  if (!marked || !address.store() || !configuration.store()) {
    return fail("Failed to write data to db", CFG_WRITE_FAILED);
  }

  // A switch of state is reported ahead of changed data. Enabled before and after with a new
  // address gives CFG_OK; disabled before and after gives CFG_UNCHANGED, although the data has
  // been stored.
  if (enabled != was_enabled) return enabled ? CFG_ENABLED : CFG_DISABLED;
  if (enabled && (address.changed() || configuration.changed())) return CFG_OK;
  kTrace.note(enabled ? "Hit OK with no change" : "Not enabled, and wasn't before");
  return CFG_UNCHANGED;
}

CfgResult store_video(const Setting& configuration) {
  // The leading flag word has to be there, because the enabled state is read from it. A video
  // module has no separate disabled record.
  if (!configuration.fits() || configuration.value().size() < kVideoFlagSize) {
    return fail("Bad length", CFG_DIALOG_FAILED);
  }
  configuration.trace();
  if (!configuration.store()) return fail("Failed to write config data to db", CFG_WRITE_FAILED);
  const bool enabled = is_video_enabled(configuration.value());
  kTrace.note(enabled ? "vsm enabled" : "vsm disabled");
  return enabled ? CFG_ENABLED : CFG_DISABLED;
}

}  // namespace

CfgResult cfg_configure_lsm(HWND owner, const std::string& network, const std::string& description,
                            LsmConfigDialog dialog, CDM_HANDLE handle) {
  const auto call = kTrace.enter();
  u32 address_size = 0;
  u32 configuration_size = 0;
  u32 enabled = 0;
  // This first call has no owner and no buffers: it only obtains the two sizes. The second call
  // shows the dialog with buffers of those sizes.
  u32 rc = dialog(0, description.c_str(), LSM_QUERY_SIZES, nullptr, &address_size, nullptr,
                  &configuration_size, &enabled);
  if (rc != LSM_OK) return dialog_failed(kLinkModule, "Call to get buffer length failed - rc", rc);
  if (std::max(address_size, configuration_size) > kLargestModuleBuffer) {
    return fail("Buffer too large", CFG_NO_MEMORY);
  }

  NetworkSettings settings{{handle, kListenersKey, network.c_str(), address_size},
                           {handle, network.c_str(), kConfigSubkey, configuration_size},
                           {handle, network.c_str(), kDisabledSubkey, 0}};
  auto& [address, configuration, disabled] = settings;
  // Both records are needed. If one is missing, the other is cleared below, so that the module
  // does not start its defaults from half of an old setting.
  const bool found = address.load() && configuration.load();
  if (found) {
    kTrace.note("Found an entry for LSM in CDM database");
  } else {
    address.clear();
    configuration.clear();
  }

  const bool was_enabled = found && !disabled.exists();
  // Passed in as the current state and overwritten by the module with the user's choice. Of the
  // values that come back, just 1 means enabled.
  enabled = was_enabled ? 1 : 0;
  rc = dialog(owner, description.c_str(), found ? LSM_SHOW_STORED : LSM_SHOW_DEFAULTS,
              address.buffer(), address.length(), configuration.buffer(), configuration.length(),
              &enabled);
  if (rc == LSM_OK) return store_network(settings, was_enabled, enabled == 1);
  if (rc == LSM_CANCEL) return CFG_UNCHANGED;
  if (rc != LSM_DELETE) return dialog_failed(kLinkModule, "Dialog failed - rc", rc);
  // When no complete setting was found nothing is removed, yet the caller still gets CFG_DELETED.
  if (found) {
    address.remove();
    configuration.remove();
  }
  return CFG_DELETED;
}

CfgResult cfg_configure_vsm(HWND owner, std::string& dll_name, VsmConfigDialog dialog,
                            CDM_HANDLE handle) {
  const auto call = kTrace.enter();
  u32 size = 0;
  u32 rc = dialog(0, VSM_QUERY_SIZE, nullptr, &size);
  if (rc != VSM_OK) return dialog_failed(kVideoModule, "Call to get buffer length failed - rc", rc);
  if (size < kVideoFlagSize) return fail("Buffer too small", CFG_DIALOG_FAILED);
  if (size > kLargestModuleBuffer) return fail("Buffer too large", CFG_NO_MEMORY);

  // Matches the upper-case subkey that write_dll_name creates, and changes the caller's string as
  // well. It has to come before the Setting, which keeps a pointer to the characters.
  dll_name = upper_case(dll_name);
  Setting configuration(handle, kVideoModulesKey, dll_name.c_str(), size);
  const bool found = configuration.load();
  if (found) {
    kTrace.note("Found an entry for VSM in CDM database");
  } else {
    configuration.clear();
  }

  rc = dialog(owner, found ? VSM_SHOW_STORED : VSM_SHOW_DEFAULTS, configuration.buffer(),
              configuration.length());
  if (rc == VSM_OK) return store_video(configuration);
  return rc == VSM_CANCEL ? CFG_UNCHANGED : dialog_failed(kVideoModule, "Dialog failed - rc", rc);
}

bool cfg_has_listener(CDM_HANDLE handle) {
  define_if_kept(handle, kConfigDatabase);
  u32 length = 0;
  // With no subkey given, the length is that of the list of networks under the listeners key. A
  // failed call and an empty list both mean that there is no listener.
  return cdm_read(handle, kConfigDatabase.id, kListenersKey, nullptr, CDM_SUBKEYS | CDM_LENGTH,
                  nullptr, &length) == CDM_OK &&
         length != 0;
}
