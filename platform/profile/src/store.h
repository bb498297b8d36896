#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace profile {

// One profile's database, with the table entries(application, key, value). It is opened at first
// use, for one thread at a time.
class Store {
 public:
  using Rows = std::vector<std::string>;

  // `first_entries` is the SQL that fills a new file.
  Store(const char* file_name, const char* first_entries)
      : file_name_(file_name), first_entries_(first_entries) {}

  // Runs one statement as a transaction and gives the first column of its rows, or nothing when it
  // fails. Parameters are bound as byte strings.
  std::optional<Rows> run(const char* sql, std::initializer_list<std::string_view> parameters);

 private:
  struct Closer {
    void operator()(sqlite3* database) const;
  };

  bool is_open() const;
  bool open();
  bool set_up();

  const char* file_name_;
  const char* first_entries_;
  std::unique_ptr<sqlite3, Closer> database_;
};

}  // namespace profile
