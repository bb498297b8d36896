/*
 * Gives the system tests a common base: a display for each test, the paths of the built programs,
 * and `start`, which writes a script to C:\SOURCE and runs the installer on it from there.
 */
#pragma once

#include <gmock/gmock.h>

#include "support/display.h"
#include "support/sandbox.h"
#include "system/driver.h"

namespace fs = std::filesystem;
using driver::dialog;
using driver::Installer;
using driver::Window;
using support::drive_c;
using support::read_file;
using support::write_file;
using testing::HasSubstr;

class System : public testing::Test {
 protected:
  static fs::path media() { return support::build_dir() / "media"; }
  static fs::path kvxinst() { return media() / "lan" / "KVXINST.EXE"; }
  static fs::path source() { return drive_c() / "SOURCE"; }

  // Starts the installer on a script in C:\SOURCE.
  static Installer start(const std::vector<std::string>& script) {
    driver::write_source(source(), script);
    return {kvxinst(), source()};
  }

  // Outlives the installers and windows of a test body, which are gone before the fixture is
  // destroyed.
  support::Display display_;
};
