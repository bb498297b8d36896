#include "fixture.h"

namespace {

std::string key_of(int number) { return text::format("a%06d", number); }

// Changes of a database of keys a000000 and on that free or move blocks, each made by another
// process that may be killed before any of its writes. Only the records of the key named may
// suffer.
const struct {
  int keys;
  const char* key;
  std::function<CDM_RC(const User&)> make;
} kChangesThatFree[] = {
    {150, "a000004", [](const User& user) { return user.remove("a000004", "t"); }},
    {150, "a000004", [](const User& user) { return user.remove("a000004"); }},
    {150, "a000005", [](const User& user) { return user.remove("a000005", "s"); }},
    {150, "a000004",
     [](const User& user) { return user.write("a000004", "t", value_of("a000004", "t", 300)); }},
    {150, "a000004",
     [](const User& user) { return user.write("a000004", "v", value_of("a000004", "v")); }},
    {200, "zz", [](const User& user) { return user.write("zz", "s", value_of("zz", "s")); }},
};

PIECE(changes_when_told) {
  const User user;
  parent.send();
  EXPECT_EQ(kChangesThatFree[parent.receive()].make(user), CDM_OK);
  parent.send();
}

class Standard : public testing::Test, public User {
 protected:
  Standard() { use("STANDARD"); }

  static std::string block(u32 bn) {
    const std::string file = read_file(kFile);
    const Block found = heap_blocks(file).at(bn);
    return file.substr(found.offset, found.used);
  }

  static std::string root() { return block(number_at(read_file(kFile), 15, 2)); }

  static std::string entry(std::string name, u32 bn) {
    name.resize(64);
    return name + little_endian(bn, 2);
  }
};

TEST_F(Standard, TablesAndValuesAreExact) {
  EXPECT_EQ(probe(CDM_DATA, "k", "s"), CDM_KEY_NOT_FOUND);
  EXPECT_EQ(read_file(kFile).size(), 15621);
  EXPECT_EQ(root(), "\0\0\x64\0"s + std::string(6600, '\x55'));

  write("\xE9", "y", "one");  // blocks 1 and 2
  write("a", "s", "");        // 3 and 4
  write("\xE9", "x", "two");  // 5, and the table moves to 6
  write("\xE9", "y", "ONE");
  EXPECT_EQ(root().substr(0, 137), "\2\0\x64\0"s + entry("a", 4) + entry("\xE9", 6) + '\x55');
  EXPECT_EQ(block(6), "\2\0"s + entry("x", 5) + entry("y", 1));
  EXPECT_EQ(block(1), "\3\0ONE"s);
  EXPECT_EQ(block(3), "\0\0"s);
}

TEST_F(Standard, RootGrowsAndShrinksByAHundredKeys) {
  const auto shape = [] { return std::pair(number_at(root(), 2, 2), root().size()); };
  for (int i = 0; i < 100; ++i) write(std::to_string(i), "s", "v");
  EXPECT_EQ(shape(), std::pair(100U, 6604UL));
  write("100", "s", "v");
  remove("0");
  EXPECT_EQ(shape(), std::pair(200U, 13204UL));
  remove("1", "s");
  EXPECT_EQ(shape(), std::pair(100U, 6604UL));
}

TEST_F(Standard, DatabaseKeptOpenSeesItsOwnChanges) {
  const auto value = [](const char* key) {
    char byte = '?';
    u32 length = 1;
    dsm_read(kDb, key, "s", CDM_DATA, &byte, &length);
    return byte;
  };
  for (const char* key : {"b", "c", "d"}) write(key, "s", key);
  EXPECT_EQ(dsm_compact(kDb), CDM_BAD_DATABASE);
  ASSERT_EQ(dsm_open(kDb, kFile, DSM_PREPARE), CDM_OK);
  EXPECT_EQ(value("b"), 'b');
  EXPECT_EQ(dsm_write(kDb, "a", "s", "a", 1), CDM_OK);
  EXPECT_EQ(value("a"), 'a');
  EXPECT_EQ(dsm_delete(kDb, "b", nullptr, CDM_KEY), CDM_OK);
  EXPECT_EQ(value("b"), '?');
  {
    const DiskLimit limit(15621);
    EXPECT_EQ(dsm_write(kDb, "e", "s", "e", 1), CDM_FAILED);
  }
  EXPECT_EQ(dsm_compact(kDb), CDM_OK);
  EXPECT_EQ(read_file(kFile).size(), 15621 + 3 * (3 + 68));
  EXPECT_EQ(value("d"), 'd');
  EXPECT_EQ(dsm_close(kDb), CDM_OK);
  EXPECT_EQ(dsm_close(kDb), CDM_BAD_DATABASE);
}

// Each change is tried with ever more room, from none at all, until it succeeds.
TEST_F(Standard, FullDiskFailsTheCallAndKeepsEveryByte) {
  for (int i = 0; i < 100; ++i) write(std::to_string(i), "s", std::string(300, 'v'));
  for (int i = 0; i < 799; ++i) write(std::to_string(i % 20), std::to_string(i), "v");
  ASSERT_EQ(heap_blocks(read_file(kFile)).size(), 1000);
  Contents expected = contents();
  const std::function<CDM_RC()> changes[] = {
      [&] { return write("new", "s", expected["new"]["s"] = "grows the root and the index"); },
      [&] { return write("50", "t", expected["50"]["t"] = "a new subkey"); },
      [&] { return write("51", "s", expected["51"]["s"] = std::string(2048, 'w')); },
      [&] { return expected["1"].erase("1"), remove("1", "1"); },
      [&] { return expected.erase("2"), remove("2"); },
  };

  for (const auto& change : changes) {
    const std::string before = read_file(kFile);
    for (rlim_t room = 0;; room += room < before.size() ? 1999 : 211) {
      const CDM_RC rc = (DiskLimit(room), change());
      if (rc == CDM_OK) break;
      ASSERT_EQ(rc, CDM_FAILED);
      ASSERT_TRUE(read_file(kFile) == before) << room;
    }
    heap_blocks(read_file(kFile));
  }
  EXPECT_EQ(contents(), expected);
}

TEST_F(Standard, DamagedFilesAreAnsweredAndLeftAlone) {
  write("k", "s", "value");
  const std::string good = read_file(kFile);
  constexpr u32 kRoot = 9017;
  constexpr u32 kValue = 15621;
  constexpr u32 kTable = kValue + 7;
  const auto with = [&](u32 offset, const std::string& bytes) {
    return std::string(good).replace(offset, bytes.size(), bytes);
  };
  const struct {
    const char* damage;
    std::string file;
    CDM_RC read;
    CDM_RC change = read;
  } cases[] = {
      {"empty", "", CDM_BAD_FILE},
      {"magic", with(3, "?"), CDM_BAD_FILE},
      {"cut in the header", good.substr(0, 10), CDM_FAILED},
      {"cut in the index", good.substr(0, 500), CDM_FAILED},
      {"cut in the data", good.substr(0, good.size() - 1), CDM_FAILED},
      {"data size", with(4, "\xFF\xFF\xFF"), CDM_FAILED},
      {"index size", with(10, "\1\0\0"s), CDM_BAD_FILE},
      {"index count", with(13, "\xFF\xFF"), CDM_BAD_FILE, CDM_FAILED},
      {"no root", with(15, "\xFF\xFF"), CDM_BAD_FILE},
      {"root is free", with(15, "\x09\0"s), CDM_BAD_FILE},
      {"block beyond the end", with(26, "\0\0\x7F"s), CDM_BAD_FILE},
      {"block in the index", with(26, "\x20\0\0"s), CDM_BAD_FILE},
      {"more used than allocated", with(32, "\x08"), CDM_BAD_FILE},
      {"blocks overlap", with(29, "\x08"), CDM_OK, CDM_BAD_FILE},
      {"key count", with(kRoot, "\x65"), CDM_BAD_FILE},
      {"capacity", with(kRoot + 2, "\xC8"), CDM_BAD_FILE},
      {"endless name", with(kRoot + 4, std::string(64, 'k')), CDM_BAD_FILE},
      {"key names the root", with(kRoot + 68, "\0"s), CDM_BAD_FILE},
      {"no subkeys", with(kTable, "\0"s), CDM_BAD_FILE},
      {"subkey count", with(kTable, "\xFF\xFF"), CDM_BAD_FILE},
      {"subkey names its table", with(kTable + 66, "\2"), CDM_BAD_FILE},
      {"value length", with(kValue, "\xFF\xFF"), CDM_BAD_FILE},
  };

  for (const auto& test : cases) {
    SCOPED_TRACE(test.damage);
    write_file(kFile, test.file);
    EXPECT_EQ(probe(CDM_DATA, "k", "s"), test.read);
    EXPECT_EQ(write("k", "s", "a longer value"), test.change);
    EXPECT_EQ(remove("k"), test.change);
    EXPECT_TRUE(read_file(kFile) == test.file);
  }
  EXPECT_THAT(error_log(), testing::AllOf(HasSubstr("KVX1462"), HasSubstr("KVX1463")));

  // A value of the same length is written into its block, and only that block is looked at.
  for (const auto& [offset, bytes] :
       {std::pair(26, "\0\0\x7F"s), {26, "\x20\0\0"s}, {32, "\x08"s}}) {
    write_file(kFile, with(offset, bytes));
    EXPECT_EQ(write("k", "s", "VALUE"), CDM_BAD_FILE) << offset;
    EXPECT_TRUE(read_file(kFile) == with(offset, bytes));
  }

  write_file(kFile, with(kRoot + 4, "\0"s));
  EXPECT_EQ(probe(CDM_KEYS), CDM_BAD_FILE) << "an empty name would end the list early";

  // Sizes that blocks which tile the data area do not add up to are what a writer killed before
  // its header's write leaves: the header takes the blocks' sizes.
  write_file(kFile, with(7, "\0\0\0"s));
  EXPECT_EQ(read(CDM_DATA, "k", "s"), "value");
  EXPECT_EQ(write("k", "s", "a longer value"), CDM_OK);
  EXPECT_EQ(read(CDM_DATA, "k", "s"), "a longer value");
  heap_blocks(read_file(kFile));
}

// The entry of one value names the block of another of the same size, so the sizes still add up.
// Every change that writes into, frees or gives space to either block finds it; one that touches
// neither goes on.
TEST_F(Standard, BlockNamedTwiceIsFoundByChangesThatTouchIt) {
  for (int i = 0; i < 30; ++i) write(key_of(i), "s", value_of(key_of(i), "s"));
  const std::string good = read_file(kFile);
  const auto entry_of = [](u32 bn) { return 17 + 9 * bn; };
  const u32 value5 = 2 * 5 + 1;  // each key made its value's block, then its table's
  const u32 value20 = 2 * 20 + 1;
  const std::string damaged =
      std::string(good).replace(entry_of(value5), 9, good.substr(entry_of(value20), 9));
  const auto prepared_write = [](const std::string& key, const std::string& value) {
    EXPECT_EQ(dsm_open(kDb, kFile, DSM_PREPARE), CDM_OK);
    const CDM_RC rc = dsm_write(kDb, key.c_str(), "s", value.data(), value.size());
    EXPECT_EQ(dsm_close(kDb), CDM_OK);
    return rc;
  };
  const struct {
    const char* change;
    std::function<CDM_RC()> make;
    CDM_RC expected;
  } cases[] = {
      {"longer value", [&] { return write(key_of(5), "s", std::string(300, 'x')); }, CDM_BAD_FILE},
      {"longer value of the other", [&] { return write(key_of(20), "s", std::string(300, 'x')); },
       CDM_BAD_FILE},
      {"delete of the key", [&] { return remove(key_of(5)); }, CDM_BAD_FILE},
      {"delete of the other key", [&] { return remove(key_of(20)); }, CDM_BAD_FILE},
      {"delete of the subkey", [&] { return remove(key_of(20), "s"); }, CDM_BAD_FILE},
      {"same length, whole index", [&] { return prepared_write(key_of(5), "same length"); },
       CDM_BAD_FILE},
      {"new key elsewhere", [&] { return write("new", "s", "v"); }, CDM_OK},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.change);
    write_file(kFile, damaged);
    EXPECT_EQ(test.make(), test.expected);
    if (test.expected == CDM_BAD_FILE) {
      EXPECT_TRUE(read_file(kFile) == damaged);
    }
    EXPECT_EQ(read(CDM_DATA, key_of(20).c_str(), "s"), value_of(key_of(20), "s"));
  }

  // A new key writes only into the root table (block 0) and into new blocks.
  const std::string on_root =
      std::string(good).replace(entry_of(value20), 3, good.substr(entry_of(0), 3));
  write_file(kFile, on_root);
  EXPECT_EQ(write("new", "s", "v"), CDM_BAD_FILE);
  EXPECT_TRUE(read_file(kFile) == on_root);
}

// After the kill, the next writes take the freed numbers again for values and tables. A record that
// still named one would then answer with the value of another.
TEST_F(Standard, WriterKilledInAChangeLeavesNoRecordOnAFreedBlock) {
  using Record = std::pair<std::string, std::string>;
  using Records = std::vector<Record>;
  const auto write_all = [&](const Records& records) {
    for (const auto& [key, subkey] : records) write(key, subkey, value_of(key, subkey));
  };
  // False when it cannot be read.
  const auto reads_own_value = [&](const Record& record) {
    const auto& [key, subkey] = record;
    if (probe(CDM_DATA, key.c_str(), subkey.c_str()) != CDM_OK) return false;
    const std::string value = read(CDM_DATA, key.c_str(), subkey.c_str());
    EXPECT_EQ(value, value_of(key, subkey, value.size()));
    return true;
  };

  std::map<int, std::pair<std::string, Records>> bases;  // by their number of keys
  for (const int keys : {150, 200}) {
    std::filesystem::remove(kFile);
    auto& [base, records] = bases[keys];
    for (int number = 0; number < keys; ++number) {
      for (const char subkey : std::string_view(number == 4 ? "stu" : number == 3 ? "st" : "s")) {
        records.emplace_back(key_of(number), std::string(1, subkey));
      }
    }
    write_all(records);
    base = read_file(kFile);
  }
  Records values;  // new subkeys, whose values take the lowest free numbers
  for (int number = 100; number < 104; ++number) values.emplace_back(key_of(number), "p");
  const Records made = {{"zprobe", "s"}, {"zz", "s"}, {"a000004", "v"}};  // by probes or changes

  for (u64 change = 0; change < std::size(kChangesThatFree); ++change) {
    const auto& [keys, touched, make] = kChangesThatFree[change];
    const auto& [base, records] = bases[keys];
    write_file(kFile, base);
    std::vector<std::string> files = files_before_each_write(changes_when_told, change);
    files.push_back(read_file(kFile));
    for (std::size_t n = 0; n < files.size(); ++n) {
      SCOPED_TRACE(text::format("change %lu, killed before write %zu", change, n + 1));
      write_file(kFile, files[n]);
      for (const Record& record : records) {
        if (record.first == touched) continue;
        ASSERT_TRUE(reads_own_value(record)) << record.first;
      }

      for (const bool values_first : {true, false}) {
        write_file(kFile, files[n]);
        if (values_first) write_all(values);
        remove("a000003", "t");  // so that the table of the new key takes the second lowest
        write_all({made[0]});
        if (!values_first) write_all(values);
        for (const Records* list : {&records, &std::as_const(values), &made}) {
          std::ranges::for_each(*list, reads_own_value);
        }
      }
      if (HasFailure()) return;
    }
  }
}

TEST_F(Standard, FileThatCannotBeOpenedIsLogged) {
  std::filesystem::create_directory(kFile);
  EXPECT_EQ(write("k", "s", "v"), CDM_FAILED);
  EXPECT_THAT(error_log(), HasSubstr("KVX1470"));
}

}  // namespace
