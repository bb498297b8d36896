// Whole installations of the sample distribution.

#include "base/text.h"
#include "kvxcdm.h"
#include "profile/profile.h"
#include "system/fixture.h"

namespace {

using namespace std::string_literals;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

// Stands for an absent entry, in the profile as in the databases, so that it can be told from an
// empty one: SAMPLE-MODEM has an empty DISABLED entry, SAMPLE-LAN has none.
const std::string kMissing = "(missing)";

std::string profile(const char* application, const char* key) {
  return PrfQueryProfileString(HINI_USERPROFILE, application, key, kMissing.c_str(), 256);
}

// Attached only between two installers, each of which must begin an OSS cycle to be traced.
class Databases {
 public:
  Databases() { EXPECT_EQ(cdm_initialise(&handle_), CDM_OK); }
  ~Databases() { cdm_terminate(handle_); }

  // `length` goes in as the size of the buffer and comes back as that of the value. The string is
  // built from it, so zero bytes inside or at the end of a value take part in the comparisons.
  std::string read(u32 id, const char* key, const char* subkey) const {
    char value[2048];
    u32 length = sizeof value;
    const CDM_RC rc = cdm_read(handle_, id, key, subkey, CDM_DATA, value, &length);
    return rc == CDM_OK ? std::string(value, length) : kMissing;
  }

 private:
  CDM_HANDLE handle_ = 0;
};

std::vector<fs::path> desktop_files(const char* folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(support::root() / folder)) {
    if (entry.path().extension() == ".desktop") files.push_back(entry.path());
  }
  return files;
}

class Sample : public System {
 protected:
  // Installs from the folder up to the question about an earlier installation.
  static void choose_target(Installer& installer) {
    installer.install();
    dialog("Target Directory").answer("Return");
  }

  // Follows the installer's own order of dialogs; answer waits for one to close before the next is
  // looked for.
  static void configure_everything() {
    // Tabs in the typed text move on to the next field. Return does not press a button here but
    // starts a new line in the third field, which is stored as "Room 1\r\nHall".
    dialog("Personal Configuration")
        .type("Ada\t555 0123\tRoom 1")
        .press("Return")
        .type("Hall\tBusy\tAway")
        .answer("alt+c");

    dialog("Communications Configuration").press("Return");
    Window("Local network").press("F1");
    Window("Install Help").answer("Escape");
    Window("Local network").press("ctrl+a").type("ADA").answer("Return");
    // Goes down to the modem. After this visit the modem has a DISABLED entry in the database,
    // while the local network stays enabled.
    dialog("Communications Configuration").press("Down alt+f");
    Window("Modem").answer("alt+i");
    dialog("Communications Configuration").answer("alt+c");
    dialog("Video Configuration").press("Return");
    Window("Sample camera").answer("Return");
    dialog("Video Configuration").answer("alt+c");

    dialog("Device Configuration").press("Down Down space").answer("alt+c");
    dialog("Scanner Configuration").answer("alt+y");
    dialog("Automatic Startup").answer("Return");
  }

  static void skip_devices() {
    dialog("Video Configuration").answer("alt+c");
    dialog("Device Configuration").answer("alt+c");
    dialog("Scanner Configuration").answer("Return");
  }

  // Passes the closing dialogs and waits for the exit code, then for the entry that the started
  // program writes, which may come after the installer has ended.
  static void finish(Installer& installer) {
    dialog("CONFIG.SYS Update").answer("Return");
    installer.box(2080).answer("Return");
    EXPECT_EQ(installer.wait(), 0);
    // The program that the script runs records this.
    EXPECT_TRUE(
        support::eventually([] { return profile("KVX_GENERAL", "DIRECTORY") == "C:\\ORV"; }));
    // A null key deletes the whole section. If it stayed, the wait above would be met at once by
    // the old value when a test installs a second time.
    PrfWriteProfileData(HINI_USERPROFILE, "KVX_GENERAL", nullptr, nullptr, 0);
  }

  // Prepares the update tests. The changed note and the font setting are what a user would have
  // added; whether they survive tells keeping from removing. The 4 counts the zero that ends
  // "big".
  static void install_from_folder() {
    Installer installer(kvxinst(), media() / "lan");
    choose_target(installer);
    configure_everything();
    finish(installer);
    write_file("ORV/FILES/NOTES.TXT", "mine");
    PrfWriteProfileData(HINI_USERPROFILE, "ORV/2-Talk", "FONT", "big", 4);
  }
};

TEST_F(Sample, InstallsFromThreeDiskettes) {
  for (const char* disk : {"disk1", "disk2", "disk3"})
    fs::copy(media() / disk, support::root() / disk);
  driver::insert_diskette(support::root() / "disk1");
  Installer installer(support::root() / "drives/a/INSTALL.EXE", drive_c());
  const std::string old_config_sys = read_file("CONFIG.SYS");
  choose_target(installer);

  const Window prompt = installer.diskette_prompt(2);
  // Diskette 3 goes in where 2 is wanted, which must give box 2009 and then another chance.
  driver::insert_diskette(support::root() / "disk3");
  prompt.press("Return");
  installer.box(2009).answer("Return");
  driver::insert_diskette(support::root() / "disk2");
  dialog("Copy Progress").press("Return");
  installer.diskette_prompt(3);
  driver::insert_diskette(support::root() / "disk3");
  // `prompt` from the second diskette still fits, as it is the same window; answer now waits until
  // the copying has closed it.
  prompt.answer("alt+o");
  configure_everything();
  finish(installer);

  for (const char* file : {"README.TXT", "KVXOSS.DLL", "KVXCMAN.EXE", "KVXLSMS.DLL"}) {
    // Compared inside EXPECT_TRUE so that a difference prints the file's name and not the contents
    // of a binary.
    EXPECT_TRUE(read_file(drive_c() / "ORV" / file) == read_file(media() / "lan" / file)) << file;
  }
  EXPECT_THAT(read_file("ORV/FILES/WELCOME.TXT"), StartsWith("Welcome"));
  EXPECT_TRUE(fs::exists("ORV/KVXT5001.SYS"));
  EXPECT_FALSE(fs::exists("KVXINST.HLP"));

  EXPECT_EQ(read_file("CONFIG.QBK"), old_config_sys);
  EXPECT_THAT(read_file("CONFIG.SYS"), HasSubstr(";C:\\ORV\r\n"));
  EXPECT_THAT(read_file("CONFIG.SYS"),
              testing::EndsWith("DEVICE=C:\\ORV\\KVXT5001.SYS /COM=1\r\n"
                                "DEVICE=C:\\OS2\\MOUSE.SYS TYPE=TABMOU$\r\n"
                                "DEVICE=C:\\ORV\\KVXLINK.SYS /BUFFERS=8\r\n"
                                "DEVICE=C:\\ORV\\KVXPTVN.SYS\r\n"));

  EXPECT_EQ(profile("KVX_VERSION", "ORVANEL"), "01/00/03");
  EXPECT_EQ(profile("KVX_OSS", "ERROR"), "C:\\ORV\\WORK\\KVXERROR.LOG");
  EXPECT_EQ(profile("SYS_DLLS", "Load"), "KVXFRME");

  // Opened after the installer has ended, as the class requires.
  const Databases databases;
  // The suffix s keeps the zero at the end, which is part of the stored value.
  EXPECT_EQ(databases.read(1, "listener_ZYN-ORVCALLER", "SAMPLE-LAN"), "ADA\0"s);
  EXPECT_EQ(databases.read(1, "SAMPLE-LAN", "DISABLED"), kMissing);
  EXPECT_EQ(databases.read(1, "SAMPLE-MODEM", "DISABLED"), "");
  EXPECT_THAT(databases.read(1, "video_support_modules", "KVXVSMS"), StartsWith("\1\0\0\0CAM"s));
  EXPECT_EQ(databases.read(2, "DEFAULT", "DESCRIPTION"), "Ada\0"s);
  // Two texts, each with its length in four bytes, low byte first, and filled up with zeros. "555
  // 0123" has 8 characters and 52 zeros, 60 in all; "Room 1\r\nHall" has 6 + 2 + 4 = 12, which is
  // 0x0C, and 244 zeros, 256 in all.
  EXPECT_EQ(databases.read(2, "Ada", "DESCRIPTION"), "\x08\0\0\0"s + "555 0123" +
                                                         std::string(52, '\0') + "\x0C\0\0\0"s +
                                                         "Room 1\r\nHall" + std::string(244, '\0'));
  EXPECT_EQ(databases.read(2, "Ada", "BAR"), "Away" + std::string(252, '\0'));
  EXPECT_EQ(databases.read(3, "Call Manager", "DESCRIPTION"), "C:\\ORV\\KVXCMAN.EXE\0"s);
  EXPECT_TRUE(fs::exists("ORV/WORK/PERSONAL.DB"));

  // ASSERT and not EXPECT, because the loop below takes element 0, which an empty list does not
  // have.
  ASSERT_THAT(desktop_files("desktop"), SizeIs(1));
  ASSERT_THAT(desktop_files("startup"), SizeIs(1));
  for (const char* folder : {"desktop", "startup"}) {
    EXPECT_THAT(support::run({"desktop-file-validate", desktop_files(folder)[0]}).output,
                IsEmpty());
  }
  support::Process installed({drive_c() / "ORV" / "KVXCMAN.EXE"});
  Window("Orvanel/2 Call Manager").answer("Return");
  EXPECT_EQ(installed.wait(), 0);
}

TEST_F(Sample, AnUpdateWithKeepLosesNothing) {
  install_from_folder();
  const std::string config_sys = read_file("CONFIG.SYS");

  Installer installer(kvxinst(), media() / "lan");
  choose_target(installer);
  dialog("Old Version Installed").answer("Return");
  // Return is enough, since the name from the first installation is still there; an empty one
  // would be refused with 4100.
  dialog("Personal Configuration").answer("Return");
  dialog("Communications Configuration").answer("alt+c");
  skip_devices();
  dialog("Add to Desktop").answer("alt+y");
  dialog("Automatic Startup").answer("Return");
  finish(installer);

  // The first installation has put its lines into CONFIG.SYS already, so the update must not add
  // them again. The desktop and startup folders likewise keep one entry each.
  EXPECT_EQ(read_file("CONFIG.SYS"), config_sys);
  EXPECT_EQ(read_file("ORV/FILES/NOTES.TXT"), "mine");
  EXPECT_EQ(profile("ORV/2-Talk", "FONT"), "big");
  EXPECT_THAT(desktop_files("desktop"), SizeIs(1));
  EXPECT_THAT(desktop_files("startup"), SizeIs(1));
  const Databases databases;
  EXPECT_EQ(databases.read(1, "listener_ZYN-ORVCALLER", "SAMPLE-LAN"), "ADA\0"s);
  EXPECT_THAT(databases.read(2, "Ada", "DESCRIPTION"), HasSubstr("Room 1\r\nHall"));
}

TEST_F(Sample, AnUpdateWithRemoveStartsAfresh) {
  install_from_folder();

  Installer installer(kvxinst(), media() / "lan");
  choose_target(installer);
  dialog("Old Version Installed").answer("alt+r");
  dialog("Personal Configuration").type("Bob").answer("Return");
  // After the removal no communications module is set up, so going on brings a warning that the
  // update with keep does not show. Return cancels and leads back to the dialog; alt+o goes on.
  dialog("Communications Configuration").press("alt+c");
  installer.box(2053).answer("Return");  // Cancel is the default
  dialog("Communications Configuration").press("alt+c");
  installer.box(2053).answer("alt+o");
  skip_devices();
  dialog("Automatic Startup").answer("alt+n");
  finish(installer);

  // The note that the test wrote has given way to the file of the distribution.
  EXPECT_THAT(read_file("ORV/FILES/NOTES.TXT"), StartsWith("Your own notes"));
  EXPECT_EQ(profile("ORV/2-Talk", "FONT"), kMissing);
  const Databases databases;
  EXPECT_EQ(databases.read(1, "listener_ZYN-ORVCALLER", "SAMPLE-LAN"), kMissing);
  EXPECT_EQ(databases.read(2, "DEFAULT", "DESCRIPTION"), "Bob\0"s);
  EXPECT_EQ(databases.read(2, "Ada", "DESCRIPTION"), kMissing);
}

}  // namespace
