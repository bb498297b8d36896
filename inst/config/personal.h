// The user's personal information, as the local database holds it.
#pragma once

#include <string>

#include "kvxcdm.h"

struct Person {
  static constexpr u32 kMaxName = 59;
  static constexpr u32 kMaxTelephone = 59;
  static constexpr u32 kMaxText = 255;

  std::string name;
  std::string telephone;
  std::string details;
  std::string reject_message;
  std::string bar_message;
};

// What cannot be read stays empty.
Person read_person(CDM_HANDLE handle);

// A name becomes a key, so it must not be empty, nor that of the record that points to it.
bool is_usable_name(const std::string& name);

// Makes the person the default one. Records under an earlier name stay.
bool write_person(CDM_HANDLE handle, const Person& person);
