// The source and the target, and the commands that copy and unpack.

#include "installer.h"
#include "support/process.h"
#include "text_file.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;
using support::write_file;
using testing::ElementsAre;

class Copying : public Installer {
 protected:
  // The working directory plays the part of C:\, so SOURCE/A.TXT is C:\SOURCE\A.TXT. The files are
  // one and two bytes long, which tells them apart in requests such as "progress 1" and "progress
  // 2".
  void SetUp() override {
    Installer::SetUp();
    write_file("SOURCE/A.TXT", "a");
    write_file("SOURCE/B.TXT", "bb");
  }

  // Packs A.TXT into C:\SOURCE\A.ZIP.
  static void pack() {
    // Packing from inside SOURCE stores the bare name A.TXT, so that it unpacks straight into the
    // target.
    ASSERT_EQ(support::run({KVX_CMAKE, "-E", "chdir", "SOURCE", KVX_CMAKE, "-E", "tar", "cf",
                            "A.ZIP", "--format=zip", "A.TXT"})
                  .exit_code,
              0);
  }
};

TEST_F(Copying, SourceTypeChoosesTheKind) {
  run("SOURCE_TYPE LAN");
  EXPECT_EQ(glb_install_type, INSTALL_LAN);
  // The kind is compared with its case, and a word that does not match means diskettes.
  run("SOURCE_TYPE lan");
  EXPECT_EQ(glb_install_type, INSTALL_DISKETTE);
  run("SOURCE_TYPE INPLACE");
  EXPECT_EQ(glb_install_type, INSTALL_INPLACE);
  // Installing in place makes the source directory the target too, and creates its subdirectories.
  EXPECT_EQ(glb_target_dir, "C:\\SOURCE");
  EXPECT_TRUE(fs::is_directory("SOURCE/WORK") && fs::is_directory("SOURCE/FILES"));
}

TEST_F(Copying, ProposesTheDirectoryOfAnEarlierInstallation) {
  Texts proposed;
  // The text is copied while the dialog is open, as the pointer need not stay valid afterwards.
  user.in_dialog = [&](const void* text) { proposed.emplace_back(static_cast<const char*>(text)); };
  // A recorded value of just D is passed over for the directory in the command, while D:\OLD below
  // is proposed instead of it.
  set_profile("KVX_GENERAL", "DIRECTORY", "D");
  EXPECT_EQ(run("QUERY_SOURCE_DEST $BOOT:\\NEW 1"), INST_OK);
  set_profile("KVX_GENERAL", "DIRECTORY", "D:\\OLD");
  user.answers = {IDC_STOP};
  EXPECT_EQ(run("QUERY_SOURCE_DEST $BOOT:\\NEW 1"), INST_STOP);
  EXPECT_THAT(proposed, ElementsAre("C:\\NEW", "D:\\OLD"));
}

TEST_F(Copying, AsksForEachDisketteOnce) {
  // The closing backslash marks a directory to be created, here two levels deep.
  EXPECT_EQ(run("COPY $SOURCE\\*.* $DEST\\X\\Y\\ 1"), INST_OK);
  // This and the next command both name diskette 2, and the user is asked for it once. A pattern
  // that matches nothing is no error.
  EXPECT_EQ(run("COPY $SOURCE\\*.NONE $DEST 2"), INST_OK);
  EXPECT_EQ(run("IF_CLEAN_COPY $SOURCE\\A.* $DEST 2"), INST_OK);
  // IF_CLEAN_COPY now does nothing, so diskette 3 is not asked for either.
  glb_clean_install = false;
  EXPECT_EQ(run("IF_CLEAN_COPY $SOURCE\\B.* $DEST 3"), INST_OK);

  EXPECT_THAT(user.requests,
              ElementsAre("copy dialog", "progress 1", "progress 2", "disk 1 2", "progress 1"));
  EXPECT_EQ(read_file("ORV/X/Y/B.TXT"), "bb");
  EXPECT_EQ(read_file("ORV/A.TXT"), "a");
  EXPECT_TRUE(glb_files_copied);
  EXPECT_FALSE(glb_install_errors);
}

TEST_F(Copying, TakesAPatternWithoutADirectory) {
  write_file("HERE.TXT", "here");
  write_file(support::root() / "drives/a/DISK.TXT", "disk");
  EXPECT_EQ(run("COPY *.TXT $DEST 1"), INST_OK);
  // A drive without a directory works as well; drive A: lies under drives/a in the sandbox.
  EXPECT_EQ(run("COPY A:*.TXT $DEST 1"), INST_OK);
  EXPECT_EQ(read_file("ORV/HERE.TXT") + read_file("ORV/DISK.TXT"), "heredisk");
}

TEST_F(Copying, BringsAClosedDialogBackOnlyForADiskette) {
  // The state of a copy dialog that the user has closed while copying went on.
  glb_dsd_up = glb_progress_suspended = true;
  run("COPY $SOURCE\\A.TXT $DEST 1");
  run("COPY $SOURCE\\A.TXT $DEST 2");
  // The first copy needs no other diskette and leaves the dialog closed. The second must show it
  // again before it can ask for diskette 2.
  EXPECT_THAT(user.take_requests(),
              ElementsAre("progress 1", "copy dialog", "disk 1 2", "progress 1"));
  EXPECT_FALSE(glb_progress_suspended);

  // Once the user has quit, neither the dialog nor the request for diskette 3 may appear.
  glb_user_quit = glb_progress_suspended = true;
  EXPECT_EQ(run("COPY $SOURCE\\A.TXT $DEST 3"), INST_STOP);
  EXPECT_THAT(user.requests, ElementsAre());
}

TEST_F(Copying, StopsAtOnceWhenTheUserDoes) {
  for (const std::string moment : {"copy dialog", "disk 1 2", "progress 1"}) {
    glb_user_quit = glb_dsd_up = glb_install_errors = false;
    // The flag is rewritten at each request, so it is true just after the chosen one. That this is
    // also the last request shows that nothing else was asked.
    user.during = [&](const std::string& request) { glb_user_quit = request == moment; };
    EXPECT_EQ(run("COPY $SOURCE\\*.* $DEST 2"), INST_STOP);
    EXPECT_EQ(user.requests.back(), moment);
    EXPECT_TRUE(glb_install_errors);
  }
  // Even the latest moment, the progress of A.TXT, comes before B.TXT is copied.
  EXPECT_FALSE(fs::exists("ORV/B.TXT"));
}

TEST_F(Copying, ReportsADestinationThatIsNotThere) {
  // The closing backslash asks for a directory where a file already stands, so the command stops
  // before the copy dialog.
  EXPECT_EQ(run("COPY $SOURCE\\*.* $SOURCE\\A.TXT\\ 1"), INST_STOP);
  EXPECT_THAT(user.take_requests(), ElementsAre("box 2083|C:\\SOURCE\\A.TXT\\"));

  user.answers = {QMB_IGNORE, QMB_ABORT};
  // Without a closing backslash the directory is not created, and each file fails on its own: the
  // first is ignored, the second ends the command.
  EXPECT_EQ(run("COPY $SOURCE\\*.* C:\\X\\Y 1"), INST_STOP);
  EXPECT_THAT(user.requests,
              ElementsAre("copy dialog", "box 2006|C:\\SOURCE\\A.TXT|C:\\X\\Y\\A.TXT",
                          "box 2006|C:\\SOURCE\\B.TXT|C:\\X\\Y\\B.TXT"));
  EXPECT_FALSE(glb_files_copied);
}

TEST_F(Copying, RetriesOrIgnoresAFileInUse) {
  // The open stream keeps the file in use until it is reset.
  Stream in_use = open_file("C:\\ORV\\A.TXT", "wb");
  user.answers = {QMB_IGNORE};
  EXPECT_EQ(run("COPY $SOURCE\\*.* $DEST 1"), INST_OK);
  // The ignored file counts as an error. The flag is cleared so that the retry below can be judged
  // alone.
  EXPECT_TRUE(glb_install_errors.exchange(false));
  EXPECT_THAT(user.requests, ElementsAre("copy dialog", "box 2074|C:\\ORV\\A.TXT", "progress 2"));

  user.answers = {QMB_RETRY};
  // The file is let go while the box is open, so the retry succeeds and leaves no error.
  user.during = [&](const std::string&) { in_use.reset(); };
  EXPECT_EQ(run("COPY $SOURCE\\*.* $DEST 1"), INST_OK);
  EXPECT_EQ(read_file("ORV/A.TXT"), "a");
  EXPECT_FALSE(glb_install_errors);
}

TEST_F(Copying, PassesOverTheMirroringLibraryInUse) {
  const Stream in_use = open_file("C:\\ORV\\KVXFRME.DLL", "wb");
  write_file("UPPER/KVXFRME.DLL", "new");
  write_file("MIXED/KvxFrme.Dll", "new");
  // In capitals the library is skipped without a box or an error. The mixed spelling below means
  // the same file on disk but gets the usual box.
  EXPECT_EQ(run("COPY C:\\UPPER\\*.* $DEST 1"), INST_OK);
  EXPECT_FALSE(glb_install_errors);
  user.answers = {QMB_ABORT};
  EXPECT_EQ(run("COPY C:\\MIXED\\*.* $DEST 1"), INST_STOP);
}

TEST_F(Copying, UnpacksIntoADirectoryOfAnyName) {
  pack();
  // Each of these characters means something to a shell. Were the name handed to one unquoted,
  // touch would create HIT.
  const std::string name = "a b & c; 'd' $(touch HIT)";
  glb_target_dir = "C:\\" + name;
  EXPECT_EQ(run("UNPACK $SOURCE\\A.ZIP $DEST\\ 2"), INST_OK);
  EXPECT_EQ(read_file(name + "/A.TXT"), "a");
  EXPECT_FALSE(fs::exists("HIT"));
  EXPECT_THAT(user.requests,
              ElementsAre("copy dialog", "disk 1 2",
                          "progress " + std::to_string(fs::file_size("SOURCE/A.ZIP"))));
}

TEST_F(Copying, ReportsWhyUnpackingFailed) {
  pack();
  const Stream in_use = open_file("C:\\ORV\\A.TXT", "wb");
  // A target file in use gives box 2079 and lets the script go on after OK. B.TXT, which is no
  // archive, gives box 2078, and the abort stops it.
  user.answers = {QMB_OK, QMB_ABORT};
  EXPECT_EQ(run("UNPACK $SOURCE\\A.ZIP $DEST 1"), INST_OK);
  EXPECT_EQ(run("UNPACK $SOURCE\\B.TXT $DEST 1"), INST_STOP);
  EXPECT_THAT(user.requests,
              ElementsAre("copy dialog", "box 2079|C:\\ORV", "box 2078|C:\\SOURCE\\B.TXT|C:\\ORV"));
  EXPECT_TRUE(glb_install_errors);
  EXPECT_FALSE(glb_files_copied);
}

}  // namespace
