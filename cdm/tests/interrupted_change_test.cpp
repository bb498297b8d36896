// STANDARD changes that move blocks or shift table entries, each made by another process that may
// be killed before any of its writes. Whatever the kill leaves, every record answers its own value
// or damage, never the value of another, also after later changes.

#include "fixture.h"

namespace {

struct Record {
  std::string key;
  std::string subkey;
};

std::string key_of(int number) { return text::format("k%04d", number); }

std::vector<Record> records_of(int keys, const std::vector<std::string>& subkeys) {
  std::vector<Record> records;
  for (int number = 0; number < keys; ++number) {
    for (const std::string& subkey : subkeys) records.push_back({key_of(number), subkey});
  }
  return records;
}

const std::vector<std::string> kThreeSubkeys = {"s00", "s01", "s02"};

// With its subkey s, a key of 64 subkeys.
std::vector<std::string> many_subkeys() {
  std::vector<std::string> subkeys;
  for (int number = 0; number < 63; ++number) subkeys.push_back(text::format("m%02d", number));
  return subkeys;
}

CDM_RC compact(const User&) {
  if (dsm_open(kDb, kFile, 0) != CDM_OK) return CDM_FAILED;
  const CDM_RC rc = dsm_compact(kDb);
  dsm_close(kDb);
  return rc;
}

const struct Case {
  const char* name;
  std::vector<Record> records;  // written with values that name them
  std::size_t length;
  std::vector<std::string> deleted_before;
  std::function<CDM_RC(const User&)> change;
  Record victim;                    // deleted after the kill; without a subkey the whole key
  std::vector<std::string> may_go;  // keys that the change or the deletion may take away
  std::vector<Record> made;
} kCases[] = {
    {"compaction of every other key",
     records_of(30, {"s"}),
     100,
     {"k0001", "k0003", "k0005", "k0007", "k0009", "k0011", "k0013", "k0015", "k0017", "k0019",
      "k0021", "k0023", "k0025", "k0027", "k0029"},
     compact,
     {"k0002", ""},
     {"k0002"}},
    {"deletion that compacts the tail",
     records_of(20, {"s"}),
     2000,
     {"k0001", "k0003", "k0005", "k0007", "k0009", "k0011"},
     [](const User& user) { return user.remove("k0013"); },
     {"k0004", ""},
     {"k0004", "k0013"}},
    {"deletion of a subkey",
     records_of(20, kThreeSubkeys),
     100,
     {},
     [](const User& user) { return user.remove("k0005", "s01"); },
     {"k0005", "s02"},
     {"k0005"}},
    {"deletion of a key before the last",
     [] {
       std::vector<Record> records = records_of(10, {"s"});
       for (const std::string& subkey : many_subkeys()) records.push_back({"k0003", subkey});
       return records;
     }(),
     100,
     {},
     [](const User& user) { return user.remove("k0003"); },
     {"k0009", ""},
     {"k0003", "k0009"}},
    {"new key",
     records_of(20, kThreeSubkeys),
     100,
     {},
     [](const User& user) { return user.write("k0005a", "s", value_of("k0005a", "s", 100)); },
     {"k0006", ""},
     {"k0005a", "k0006", "k0019"},
     {{"k0005a", "s"}}},
};

PIECE(interrupted_change) {
  const User user;
  parent.send();
  EXPECT_EQ(kCases[parent.receive()].change(user), CDM_OK);
  parent.send();
}

class InterruptedChange : public testing::TestWithParam<u64>, public User {
 protected:
  InterruptedChange() { use("STANDARD"); }

  // A record that cannot be read must be one that may go, or must answer damage.
  void expect_own_value(const std::vector<std::string>& may_go, const Record& record) const {
    const char* const key = record.key.c_str();
    const CDM_RC rc = probe(CDM_DATA, key, record.subkey.c_str());
    if (rc == CDM_OK) {
      const std::string value = read(CDM_DATA, key, record.subkey.c_str());
      EXPECT_TRUE(value == value_of(record.key, record.subkey, value.size()))
          << record.key << '/' << record.subkey << " answers " << value.substr(0, 20);
    } else if (std::ranges::count(may_go, record.key) == 0) {
      EXPECT_EQ(rc, CDM_BAD_FILE) << record.key << '/' << record.subkey;
    }
  }

  // How often its table lists it.
  long listings(const Record& victim) const {
    const bool key = victim.subkey.empty();
    const char* const table = key ? nullptr : victim.key.c_str();
    if (probe(key ? CDM_KEYS : CDM_SUBKEYS, table) != CDM_OK) return 0;
    return std::ranges::count(names(table), key ? victim.key : victim.subkey);
  }
};

TEST_P(InterruptedChange, LeavesNoRecordWithAnotherRecordsValue) {
  const std::vector<Record> later = {{"new0", "s"}, {"new1", "s"}, {"new2", "s"}, {"new3", "s"}};
  {
    const Case& test = kCases[GetParam()];
    SCOPED_TRACE(test.name);
    std::filesystem::remove(kFile);
    for (const Record& record : test.records) {
      write(record.key, record.subkey, value_of(record.key, record.subkey, test.length));
    }
    for (const std::string& key : test.deleted_before) remove(key);
    std::vector<Record> records;
    std::ranges::copy_if(test.records, std::back_inserter(records), [&](const Record& record) {
      return std::ranges::count(test.deleted_before, record.key) == 0;
    });

    std::vector<std::string> files = files_before_each_write(interrupted_change, GetParam());
    files.push_back(read_file(kFile));
    for (std::size_t n = 0; n < files.size(); ++n) {
      SCOPED_TRACE(text::format("killed before write %zu of %zu", n + 1, files.size() - 1));
      write_file(kFile, files[n]);
      for (const Record& record : records) expect_own_value(test.may_go, record);

      const bool twin = listings(test.victim) > 1;
      const CDM_RC rc = test.victim.subkey.empty()
                            ? remove(test.victim.key)
                            : remove(test.victim.key, test.victim.subkey.c_str());
      if (twin) {
        EXPECT_EQ(rc, CDM_OK) << "the name listed twice is taken out with its record";
        EXPECT_EQ(listings(test.victim), 0);
      }
      std::vector<std::string> may_go = test.may_go;  // and what could not be written
      for (const Record& record : later) {
        if (write(record.key, record.subkey, value_of(record.key, record.subkey, 100)) != CDM_OK) {
          may_go.push_back(record.key);
        }
      }
      write(records[0].key, records[0].subkey, value_of(records[0].key, records[0].subkey, 300));
      for (const auto* list : {&std::as_const(records), &test.made, &later}) {
        for (const Record& record : *list) expect_own_value(may_go, record);
      }
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedChange, testing::Range(u64{0}, std::size(kCases)));

}  // namespace
