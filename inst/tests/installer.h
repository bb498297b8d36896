// An installer without windows: the real libraries and files, and a scripted user who stands in for
// the functions of requests.h.
#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "globals.h"
#include "requests.h"
#include "support/sandbox.h"

using Texts = std::vector<std::string>;

struct User {
  // For the boxes and dialogs, in turn. When they have run out the user presses OK.
  std::deque<i32> answers;
  // What the user does while a request is open, and with a dialog's mp2.
  std::function<void(const std::string& request)> during;
  std::function<void(const void* mp2)> in_dialog;
  // The requests so far, such as "box 2006|A:\X|C:\X", "dialog 716" or "disk 1 2".
  Texts requests;

  Texts take_requests() { return std::exchange(requests, {}); }
};

inline User user;

// Installs from C:\SOURCE to C:\ORV.
class Installer : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Carries out one command, given without its line end.
  static InstStatus run(const std::string& command);

  // Runs KVXINST.SCR on a thread of its own, and gives its last request.
  static Request run_script();
  static Request run_script(const std::string& script);

  static std::optional<std::string> profile(const char* application, const char* key);
  static void set_profile(const char* application, const char* key, const std::string& value);
  // Makes every further use of the user profile fail.
  static void break_profile();

  static std::optional<std::string> record(u32 id, const char* key, const char* subkey);
  static void set_record(u32 id, const char* key, const char* subkey, const std::string& value);
  static void define(u32 id, const std::string& path);
};

inline std::string with_nul(const std::string& text) { return text + '\0'; }
