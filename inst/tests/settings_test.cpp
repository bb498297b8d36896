// The commands that write the profile and the databases, and what becomes of an earlier
// installation's.

#include "config/databases.h"
#include "config/personal.h"
#include "config/records.h"
#include "installer.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::Optional;

using Profile = Installer;
using Registration = Installer;

// LONG is checked against the very string it was installed with and still counts as different, so
// a box appears and QMB_ABORT turns the result into INST_STOP. A differing version by itself sets
// no install error.
TEST_F(Profile, ChecksForExactlyTheVersion) {
  run("INSTALL P 01/02/03");
  run("INSTALL LONG 001/002/03");
  EXPECT_EQ(run("CHECK_PROGRAM P 01/02/03"), INST_OK);
  EXPECT_EQ(run("CHECK_PROGRAM P 01/02/02"), INST_CONTINUE);
  user.answers = {QMB_ABORT};
  EXPECT_EQ(run("CHECK_PROGRAM LONG 001/002/03"), INST_STOP);
  EXPECT_THAT(user.requests, ElementsAre("box 2004|P|01/02/02", "box 2004|LONG|001/002/03"));
  EXPECT_FALSE(glb_install_errors);
}

// Both passes run the same commands. glb_clean_install is cleared after the first, so the second
// pass must return INST_OK and still leave "tfirst", "efirst" and "kfirst" in place.
TEST_F(Profile, WritesDefaultsOnlyOnAFreshInstallation) {
  for (const std::string value : {"first", "second"}) {
    for (const std::string command : {"TRACE_FILE t", "ERROR_FILE e", "WRITE_OS2INI A K k"}) {
      EXPECT_EQ(run(command + value), INST_OK);
    }
    glb_clean_install = false;
  }
  EXPECT_EQ(profile("KVX_OSS", "TRACE"), with_nul("tfirst"));
  EXPECT_EQ(profile("KVX_OSS", "ERROR"), with_nul("efirst"));
  EXPECT_EQ(profile("A", "K"), with_nul("kfirst"));
}

TEST_F(Profile, MirrorKeepsTheLibrariesAlreadyListed) {
  run("MIRROR");
  run("MIRROR");
  EXPECT_EQ(profile("SYS_DLLS", "Load"), with_nul("KVXFRME"));
  // A list of 2000 characters must come back whole, with the new name added after one space, so
  // the value may not be cut to a short buffer on the way.
  const std::string many(2000, 'A');
  set_profile("SYS_DLLS", "Load", many);
  run("MIRROR");
  EXPECT_EQ(profile("SYS_DLLS", "Load"), with_nul(many + " KVXFRME"));
}

// Every command goes on with INST_CONTINUE, but the failure shows in one of two ways: INSTALL and
// MIRROR put up a box and leave glb_install_errors alone, while the others raise the flag
// silently. Both are emptied after each row, so that no row sees the traces of the one before.
TEST_F(Profile, ReportsWritesThatFail) {
  struct Failure {
    const char* command;
    Texts requests;
    bool error;
  };
  const Failure failures[] = {
      {"INSTALL P 1/1/1", {"box 2022|P"}, false},
      {"MIRROR", {"box 2049"}, false},
      {"TRACE_FILE T", {}, true},
      {"ERROR_FILE E", {}, true},
      {"WRITE_OS2INI A K V", {}, true},
  };
  break_profile();
  for (const auto& [command, requests, error] : failures) {
    SCOPED_TRACE(command);
    EXPECT_EQ(run(command), INST_CONTINUE);
    EXPECT_EQ(user.take_requests(), requests);
    EXPECT_EQ(glb_install_errors.exchange(false), error);
  }
}

TEST_F(Registration, AddsAndRemovesAnApplication) {
  EXPECT_EQ(run("DEREGISTER Talk"), INST_CONTINUE);
  // Number 3 already points elsewhere, so REGISTER has to redefine it before it stores the
  // application.
  define(3, "C:\\ELSEWHERE.DB");
  EXPECT_EQ(run("REGISTER $DEST\\TALK.EXE Talk"), INST_OK);
  EXPECT_EQ(record(3, "Talk", "DESCRIPTION"), with_nul("C:\\ORV\\TALK.EXE"));
  // Each text follows its length, which counts the closing zero: 0x18 is 24, for the 23 characters
  // of the path plus one, and 9 is STANDARD plus one. sizeof also takes in the literal's own final
  // zero, so 46 bytes are compared.
  const char definition[] = "\x18\0\0\0C:\\ORV\\WORK\\KVXAPPLS.DB\0\x09\0\0\0STANDARD\0\x01\0\0\0";
  EXPECT_EQ(profile("KVX_CDM_DATABASES", "3"), std::string(definition, sizeof definition));

  EXPECT_EQ(run("DEREGISTER Talk"), INST_OK);
  // Removing a name that is already gone succeeds. The single box comes from the first DEREGISTER,
  // made before anything was registered.
  EXPECT_EQ(run("DEREGISTER Talk"), INST_OK);
  EXPECT_FALSE(record(3, "Talk", "DESCRIPTION"));
  EXPECT_THAT(user.requests, ElementsAre("box 2033|Talk"));
  EXPECT_FALSE(glb_install_errors);
}

TEST_F(Registration, CountsItsFailuresAsErrors) {
  support::write_file("ORV/WORK/KVXAPPLS.DB", "This is no database.");
  user.answers = {kPersonalNotStored};
  for (const char* command : {"PERSONAL", "REGISTER X Talk", "ADDRESSBOOK C:\\NO\\B.DB Book"}) {
    EXPECT_EQ(run(command), INST_CONTINUE) << command;
    EXPECT_TRUE(glb_install_errors.exchange(false)) << command;
  }
  // The directory alone is now 3 + 252 = 255 characters long, before any file name is added, and
  // registering below it fails with the same box as the damaged database did.
  glb_target_dir = "C:\\" + std::string(252, 'D');
  EXPECT_EQ(run("REGISTER X Far"), INST_CONTINUE);
  EXPECT_THAT(user.requests, ElementsAre("dialog 709", "box 2048", "box 2018|Talk", "box 2034|Book",
                                         "box 2018|Far"));
}

// Books are numbered from 256. The third has a new path but the name of the first, so it is
// accepted without being defined and its file is never created. Database 0 is a valid entry and
// must not be taken for the end of the list.
TEST_F(Registration, DefinesEachBookOnceEvenBehindDatabaseZero) {
  define(0, "C:\\ZERO.DB");
  for (const char* book : {"C:\\A.DB First", "C:\\B.DB Second", "C:\\C.DB First"}) {
    EXPECT_EQ(run(std::string("ADDRESSBOOK ") + book), INST_OK);
  }
  EXPECT_THAT(defined_databases(glb_cdm_handle), Optional(ElementsAre(0, 256, 257)));
  EXPECT_FALSE(fs::exists("C.DB"));
}

// Starts each test with databases 0, 1 and 3 defined, the last by REGISTER, one configured video
// module, and two profile entries of which only the one under "ORV/" belongs to the installation.
class EarlierInstallation : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    define(0, "C:\\ZERO.DB");
    define(1, kConfigDatabase.path());
    set_record(1, "video_support_modules", "KVXVSM1", "configured");
    run("REGISTER X Talk");
    set_profile("ORV/2-Clip", "K", "V");
    set_profile("Other", "K", "V");
  }

  static void expect_afresh() {
    // Numbers 0, 1 and 3 from SetUp must be gone. Number 4 is not one of them, so the command
    // itself has defined it.
    EXPECT_THAT(defined_databases(glb_cdm_handle), Optional(ElementsAre(4)));
    EXPECT_FALSE(profile("ORV/2-Clip", "K"));
    EXPECT_TRUE(profile("Other", "K"));
    EXPECT_TRUE(glb_clean_install);
  }
};

TEST_F(EarlierInstallation, StaysOnStopAndOnKeep) {
  // The answers are used up in order: the first run stops, the second keeps the installation.
  // Neither may touch the definitions or the profile.
  user.answers = {IDC_STOP, IDC_NO};
  EXPECT_EQ(run("CHECK_OLD_ORV"), INST_STOP);
  EXPECT_EQ(run("CHECK_OLD_ORV"), INST_OK);
  EXPECT_THAT(defined_databases(glb_cdm_handle), Optional(ElementsAre(0, 1, 3)));
  EXPECT_TRUE(profile("ORV/2-Clip", "K"));
  EXPECT_TRUE(glb_ask_desktop && !glb_clean_install);
}

TEST_F(EarlierInstallation, GoesOnRemove) {
  user.answers = {IDC_YES};
  EXPECT_EQ(run("CHECK_OLD_ORV"), INST_OK);
  expect_afresh();
  // fs::is_empty throws for a missing directory, so this also demands that the directory itself is
  // still there.
  EXPECT_TRUE(fs::is_empty("ORV/WORK"));
  EXPECT_THAT(user.requests, ElementsAre("dialog 716"));
}

TEST_F(EarlierInstallation, IsNoneWithAnEmptyConfiguration) {
  // An empty configuration file counts as no installation: no question is asked and the
  // definitions are cleared as after a removal, but the files in the work directory stay.
  support::write_file("ORV/WORK/KVXCONF.DB", "");
  EXPECT_EQ(run("CHECK_OLD_ORV"), INST_OK);
  expect_afresh();
  EXPECT_TRUE(fs::exists("ORV/WORK/KVXAPPLS.DB"));
  EXPECT_THAT(user.requests, ElementsAre());
}

TEST_F(EarlierInstallation, ReportsAnIncompleteRemoval) {
  break_profile();
  user.answers = {IDC_YES, QMB_ABORT};
  EXPECT_EQ(run("CHECK_OLD_ORV"), INST_STOP);
  EXPECT_THAT(user.requests, ElementsAre("dialog 716", "box 2068"));
}

TEST_F(EarlierInstallation, LosesNothingThatWasKeptWhateverTheProfileSays) {
  ASSERT_TRUE(write_person(glb_cdm_handle, {.name = "Ann"}));
  set_record(1, "listener_ZYN-ORVCALLER", "RING", "address");
  glb_clean_install = false;

  // The two ways in which a definition can go astray: it is missing, or it names another file.
  // Each command below must find its own database again after either.
  const std::function<void(u32)> mishaps[] = {
      [](u32 id) { delete_definition(glb_cdm_handle, id); },
      [](u32 id) { define(id, "C:\\ELSEWHERE.DB"); },
  };
  for (const auto& mislay : mishaps) {
    SCOPED_TRACE(&mislay - mishaps);
    run("REGISTER X Talk");
    for (const u32 id : {1, 2, 3}) mislay(id);
    EXPECT_EQ(run("CONFIG_LSMS $DEST"), INST_OK);
    EXPECT_EQ(read_person(glb_cdm_handle).name, "Ann");
    EXPECT_EQ(run("DEREGISTER Talk"), INST_OK);
    // Number 3 is pointed at the real file by hand, to show that DEREGISTER removed the record
    // there and not in some other database.
    define(3, kApplicationsDatabase.path());
    EXPECT_FALSE(record(3, "Talk", "DESCRIPTION"));

    mislay(1);
    std::string name = "kvxvsm1";
    EXPECT_EQ(write_dll_name(name, kVideoModule), INST_OK);
    // Writing the module's name again must keep the stored configuration instead of replacing it
    // with an empty value.
    EXPECT_EQ(record(1, "video_support_modules", "KVXVSM1"), "configured");
  }
  EXPECT_FALSE(fs::exists("ELSEWHERE.DB"));
}

// Here glb_clean_install is not cleared, unlike in the test above. The old file is therefore not
// taken up again: the new configuration holds the link module and has lost the video module of
// SetUp.
TEST_F(EarlierInstallation, LeavesNoUndefinedConfigurationToAFreshOne) {
  std::string name = "kvxlsm1";
  delete_definition(glb_cdm_handle, 1);
  EXPECT_EQ(write_dll_name(name, kLinkModule), INST_OK);
  EXPECT_EQ(record(1, "link_support_modules", "KVXLSM1"), "");
  EXPECT_FALSE(record(1, "video_support_modules", "KVXVSM1"));
}

}  // namespace
