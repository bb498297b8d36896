// STANDARD changes that move blocks, shift table entries or resize tables, each made by another
// process that may be killed before any of its writes. Whatever the kill leaves, every record
// answers its own value or damage, never the value of another; the next change that needs the
// whole index mends the file, after which every record answers its own value and every change
// goes through.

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

const std::vector<Record> kThreeSubkeys = records_of(20, {"s00", "s01", "s02"});

// A root of capacity 300 holding 201 keys.
const std::vector<Record> kFullerRoot = records_of(201, {"s"});

// With the root, 999 of the index's 1,000 entries in use: the next key's two blocks grow it.
const std::vector<Record> kFullIndex = records_of(499, {"s"});

// Ten keys, of which k0003 has 64 subkeys.
const std::vector<Record> kOneFull = [] {
  std::vector<Record> records = records_of(10, {"s"});
  for (int number = 1; number < 64; ++number) {
    records.push_back({"k0003", text::format("m%02d", number)});
  }
  return records;
}();

CDM_RC compact(const User&) {
  if (dsm_open(kDb, kFile, 0) != CDM_OK) return CDM_FAILED;
  const CDM_RC rc = dsm_compact(kDb);
  dsm_close(kDb);
  return rc;
}

CDM_RC delete_subkey(const User& user) { return user.remove("k0005", "s01"); }
CDM_RC new_subkey(const User& user) {
  return user.write("k0005", "s01", value_of("k0005", "s01", 100));
}
CDM_RC delete_full_key(const User& user) { return user.remove("k0003"); }

// After the kill, the victim is deleted: a change that frees the blocks which its entries name.
// When it grows, it is first given a longer value or, without a subkey, a new subkey t, which frees
// the old block of the value or of the table.
const struct Case {
  const char* name;
  std::vector<Record> records;  // written with values that name them
  std::size_t length;
  std::vector<std::string> deleted_before;
  std::function<CDM_RC(const User&)> change;
  Record victim;
  bool grows;
  std::vector<std::string> may_go;  // keys that the change may take away
  std::vector<Record> made;
  std::vector<Record> shortened;  // given half the length before the change, leaving slack
  std::vector<Record> dropped;    // subkeys deleted before the change
} kCases[] = {
    {"compaction of every other key",
     records_of(30, {"s"}),
     100,
     {"k0001", "k0003", "k0005", "k0007", "k0009", "k0011", "k0013", "k0015", "k0017", "k0019",
      "k0021", "k0023", "k0025", "k0027", "k0029"},
     compact,
     {"k0002", ""},
     false,
     {},
     {}},
    {"compaction of blocks that move through the end",
     records_of(10, {"s"}),
     300,
     {},
     compact,
     {"k0002", ""},
     false,
     {},
     {},
     {{"k0001", "s"}}},
    {"deletion that compacts the tail",
     records_of(20, {"s"}),
     2000,
     {"k0001", "k0003", "k0005", "k0007", "k0009", "k0011"},
     [](const User& user) { return user.remove("k0013"); },
     {"k0004", ""},
     false,
     {"k0013"}},
    {"deletion of a subkey",
     kThreeSubkeys,
     100,
     {},
     delete_subkey,
     {"k0005", "s02"},
     false,
     {"k0005"}},
    {"deletion of a subkey, then a longer value",
     kThreeSubkeys,
     100,
     {},
     delete_subkey,
     {"k0005", "s02"},
     true,
     {"k0005"}},
    {"deletion of a key before the last",
     kOneFull,
     100,
     {},
     delete_full_key,
     {"k0009", ""},
     false,
     {"k0003"}},
    {"deletion of a key before the last, then a new subkey",
     kOneFull,
     100,
     {},
     delete_full_key,
     {"k0009", ""},
     true,
     {"k0003"}},
    {"new key",
     kThreeSubkeys,
     100,
     {},
     [](const User& user) { return user.write("k0005a", "s", value_of("k0005a", "s", 100)); },
     {"k0006", ""},
     false,
     {"k0005a"},
     {{"k0005a", "s"}}},
    {"longer value inside its block's room",
     kThreeSubkeys,
     100,
     {},
     [](const User& user) { return user.write("k0005", "s01", value_of("k0005", "s01", 100)); },
     {"k0005", "s01"},
     false,
     {},
     {},
     {{"k0005", "s01"}}},
    {"new subkey into its table's room",
     kThreeSubkeys,
     100,
     {},
     new_subkey,
     {"k0005", "s02"},
     false,
     {"k0005"},
     {},
     {},
     {{"k0005", "s01"}}},
    {"deletion of a key that lowers the root's capacity",
     kFullerRoot,
     100,
     {"k0200"},
     [](const User& user) { return user.remove("k0100"); },
     {"k0150", ""},
     false,
     {"k0100"}},
    {"new key sorting last",
     kThreeSubkeys,
     100,
     {},
     [](const User& user) { return user.write("k0099", "s", value_of("k0099", "s", 100)); },
     {"k0006", ""},
     false,
     {"k0099"},
     {{"k0099", "s"}}},
    {"new key that grows the index",
     kFullIndex,
     100,
     {},
     [](const User& user) { return user.write("k0250a", "s", value_of("k0250a", "s", 100)); },
     {"k0300", ""},
     false,
     {"k0250a"},
     {{"k0250a", "s"}}},
    {"new keys that raise the root's capacity again",
     kFullerRoot,
     100,
     {"k0199", "k0200"},
     [](const User& user) {
       const CDM_RC first = user.write("k0050a", "s", value_of("k0050a", "s", 100));
       return first != CDM_OK ? first : user.write("k0050b", "s", value_of("k0050b", "s", 100));
     },
     {"k0060", ""},
     false,
     {"k0050a", "k0050b"},
     {{"k0050a", "s"}, {"k0050b", "s"}}},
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

  // A record that cannot be read must be one that may go, or must answer damage until the file
  // has been mended.
  void expect_own_value(const std::vector<std::string>& may_go, const Record& record,
                        bool mended) const {
    const char* const key = record.key.c_str();
    const CDM_RC rc = probe(CDM_DATA, key, record.subkey.c_str());
    if (rc == CDM_OK) {
      const std::string value = read(CDM_DATA, key, record.subkey.c_str());
      EXPECT_TRUE(value == value_of(record.key, record.subkey, value.size()))
          << record.key << '/' << record.subkey << " answers " << value.substr(0, 20);
    } else if (std::ranges::count(may_go, record.key) == 0) {
      EXPECT_EQ(rc, mended ? CDM_OK : CDM_BAD_FILE) << record.key << '/' << record.subkey;
    }
  }

  // How often its table lists it.
  long listings(const Record& victim) const {
    const bool key = victim.subkey.empty();
    const char* const table = key ? nullptr : victim.key.c_str();
    if (probe(key ? CDM_KEYS : CDM_SUBKEYS, table) != CDM_OK) return 0;
    return std::ranges::count(names(table), key ? victim.key : victim.subkey);
  }

  CDM_RC write_named(const Record& record, std::size_t length) const {
    return write(record.key, record.subkey, value_of(record.key, record.subkey, length));
  }
};

TEST_P(InterruptedChange, LeavesNoRecordWithAnotherRecordsValue) {
  const Case& test = kCases[GetParam()];
  for (const Record& record : test.records) write_named(record, test.length);
  for (const std::string& key : test.deleted_before) remove(key);
  for (const Record& record : test.shortened) write_named(record, test.length / 2);
  for (const Record& record : test.dropped) remove(record.key, record.subkey.c_str());
  std::vector<Record> records;
  std::ranges::copy_if(test.records, std::back_inserter(records), [&](const Record& record) {
    return std::ranges::count(test.deleted_before, record.key) == 0 &&
           std::ranges::count_if(test.dropped, [&](const Record& dropped) {
             return dropped.key == record.key && dropped.subkey == record.subkey;
           }) == 0;
  });
  const Record& victim = test.victim;
  const Record grown = victim.subkey.empty() ? Record{victim.key, "t"} : victim;
  const std::vector<Record> later = {{"new0", "s"}, {"new1", "s"}, {"new2", "s"}, {"new3", "s"}};

  std::vector<std::string> files = files_before_each_write(interrupted_change, GetParam());
  files.push_back(read_file(kFile));
  heap_blocks(files.back());  // a change that runs to its end leaves the blocks tiling the file
  for (std::size_t n = 0; n < files.size(); ++n) {
    SCOPED_TRACE(text::format("killed before write %zu of %zu", n + 1, files.size() - 1));
    write_file(kFile, files[n]);
    for (const Record& record : records) expect_own_value(test.may_go, record, false);

    const bool twin = listings(victim) > 1;
    const CDM_RC grew = test.grows ? write_named(grown, 300) : CDM_OK;
    const CDM_RC rc =
        victim.subkey.empty() ? remove(victim.key) : remove(victim.key, victim.subkey.c_str());
    const long left = listings(victim);
    std::vector<std::string> may_go = test.may_go;  // and what is deleted
    may_go.push_back(victim.key);
    for (const Record& record : later) EXPECT_EQ(write_named(record, 100), CDM_OK) << record.key;
    EXPECT_EQ(write_named(records[0], 300), CDM_OK);
    for (const auto* list : {&std::as_const(records), &test.made, &later}) {
      for (const Record& record : *list) expect_own_value(may_go, record, true);
    }
    EXPECT_EQ(grew, CDM_OK);
    EXPECT_EQ(rc, CDM_OK) << (twin ? "the name listed twice is taken out first" : "");
    EXPECT_EQ(left, 0);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedChange, testing::Range(u64{0}, std::size(kCases)));

}  // namespace

namespace {

PIECE(first_write) {
  const User user;
  parent.send();
  parent.receive();
  EXPECT_EQ(user.write("k", "s", value_of("k", "s")), CDM_OK);
  parent.send();
}

class MakingADatabase : public testing::Test, public User {
 protected:
  MakingADatabase() { use("STANDARD"); }
};

// The first write into a missing file makes the database. Whatever a kill of its maker leaves holds
// no key, and the next write makes the database anew, unless the file is still empty, which is no
// database.
TEST_F(MakingADatabase, KilledLeavesAFileThatTheNextWriteMakesAnew) {
  const std::vector<std::string> files = files_before_each_write(first_write, 0);
  ASSERT_FALSE(files.empty());
  for (std::size_t n = 0; n < files.size(); ++n) {
    SCOPED_TRACE(text::format("killed before write %zu of %zu", n + 1, files.size()));
    write_file(kFile, files[n]);
    if (files[n].empty()) {
      EXPECT_EQ(write("k", "s", value_of("k", "s")), CDM_BAD_FILE);
      continue;
    }
    EXPECT_EQ(write("k", "s", value_of("k", "s")), CDM_OK);
    EXPECT_EQ(read(CDM_DATA, "k", "s"), value_of("k", "s"));
    heap_blocks(read_file(kFile));
  }
}

}  // namespace
