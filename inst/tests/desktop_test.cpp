// Desktop objects and programs that are started.

#include "installer.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class Desktop : public Installer {
 protected:
  // Desktop and startup entries lie beside the drives in the sandbox, so the path is taken from
  // its root and not from C:\.
  static std::string entry(const char* path) { return read_file(support::root() / path); }
};

TEST_F(Desktop, MakesAFolderAProgramAndItsShadow) {
  // The order matters: the folder must exist before the program is put into it, and the program
  // before STARTUP can make its shadow.
  for (const char* command :
       {"SHELL Orv", "PUTSHELL Orv", "PROGRAM $DEST\\T.EXE Talk PARAMETERS=$BOOT",
        "STARTUP unused Talk"}) {
    EXPECT_EQ(run(command), INST_OK) << command;
  }
  // $BOOT in PARAMETERS has become C. The startup entry shows the same line although its command
  // named the path "unused", so it was taken from the program and not from the command.
  const auto starts_talk = HasSubstr("/ORV/T.EXE\" \"C\"\n");
  EXPECT_THAT(entry("desktop/Orv/.directory"), HasSubstr("/ORV/QVFOLDER.ICO\n"));
  EXPECT_THAT(entry("desktop/Orv/Talk.desktop"), starts_talk);
  EXPECT_THAT(entry("startup/Talk.desktop"), AllOf(starts_talk, HasSubstr("<START_Talk>")));
  EXPECT_THAT(user.requests, ElementsAre("dialog 704"));

  run("SHELL Two\\nlines\\n");
  // Each \n written in a title becomes a line break, including the last.
  EXPECT_EQ(glb_folder_id, "<Two\nlines\n>");
}

TEST_F(Desktop, AsksFirstAfterKeep) {
  glb_ask_desktop = true;
  // The loop takes the first four: for each command a stop and then a no, which skips the object
  // and lets the script go on.
  user.answers = {IDC_STOP, IDC_NO, IDC_STOP, IDC_NO, IDC_YES};
  for (const char* command : {"SHELL Orv", "STARTUP $DEST\\T.EXE Talk"}) {
    EXPECT_EQ(run(command), INST_STOP);
    EXPECT_EQ(run(command), INST_OK);
  }
  // The folder was declined, so the program is not made, and that is no error.
  EXPECT_EQ(run("PROGRAM $DEST\\T.EXE Talk"), INST_OK);
  EXPECT_TRUE(fs::is_empty(support::root() / "desktop"));
  EXPECT_TRUE(fs::is_empty(support::root() / "startup"));

  EXPECT_EQ(run("STARTUP $DEST\\T.EXE Talk"), INST_OK);
  // With no folder from this run, the entry comes from the path in the command.
  EXPECT_THAT(entry("startup/Talk.desktop"), HasSubstr("/ORV/T.EXE\"\n"));
  EXPECT_FALSE(glb_install_errors);
}

TEST_F(Desktop, LetsNoNameAddToASetupString) {
  // A caret in front of a semicolon is the hard case. If just the semicolon were escaped, O^;
  // would become O^^; which can be read as an escaped caret and then a separator, and
  // PARAMETERS=hit would become a setting.
  const std::string directory = "O^;PARAMETERS=hit";
  fs::create_directory(directory);
  glb_target_dir = "C:\\" + directory;
  run("SHELL F;OBJECTID=x");
  run("PROGRAM $DEST\\T.EXE T;PARAMETERS=hit ICONFILE=$DEST\\T.ICO");
  EXPECT_THAT(entry("desktop/F;OBJECTID=x/T;PARAMETERS=hit.desktop"),
              AllOf(HasSubstr(directory + "/T.EXE\"\n"), HasSubstr(directory + "/T.ICO\n"),
                    Not(HasSubstr("-PARAMETERS="))));
}

TEST_F(Desktop, ReportsObjectsThatCannotBeMade) {
  run("SHELL Orv");
  // The folder exists but holds no program of this title, which is passed over without a box or an
  // error.
  EXPECT_EQ(run("STARTUP X \"No such program\""), INST_CONTINUE);
  EXPECT_FALSE(glb_install_errors);

  fs::remove_all(support::root() / "desktop");
  // A plain file in place of the desktop directory makes every object in it fail.
  support::write_file(support::root() / "desktop", "");
  EXPECT_EQ(run("PROGRAM $DEST\\T.EXE Talk"), INST_OK);
  EXPECT_TRUE(glb_install_errors.exchange(false));
  EXPECT_EQ(run("SHELL Orv"), INST_CONTINUE);
  EXPECT_TRUE(glb_install_errors);
  EXPECT_THAT(user.requests, ElementsAre("dialog 704", "box 2021", "box 2023"));
}

TEST_F(Desktop, RunsAProgramWithUpToThreeArguments) {
  support::write_file("ORV/ECHO.EXE", "#!/bin/sh\necho \"$#: $*\" > RAN\n");
  fs::permissions("ORV/ECHO.EXE", fs::perms::owner_all);
  // The fourth argument is dropped, and $DEST is replaced in the program's path but not among the
  // arguments.
  EXPECT_EQ(run("RUN $DEST\\ECHO.EXE a $DEST c d"), INST_OK);
  // RUN does not wait for the program to end, so the file has to be polled for.
  EXPECT_TRUE(support::eventually([] { return read_file("RAN") == "3: a $DEST c\n"; }));

  EXPECT_EQ(run("RUN $DEST\\NONE.EXE"), INST_CONTINUE);
  EXPECT_THAT(user.requests, ElementsAre("box 2024|C:\\ORV\\NONE.EXE"));
}

}  // namespace
