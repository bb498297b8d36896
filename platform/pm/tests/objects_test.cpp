/*
 * Creates folders, programs and shadows with WinCreateObject and checks the desktop entries that
 * appear under the root's desktop and startup folders. The helpers fix the class, location and
 * flags, so a test gives little more than a title and a setup string. entries() lists the files
 * and validates each one, and launch() starts one and returns what the script of write_program
 * reported. Objects are found again by the id in their setup string, also from another process.
 */
#include "pm/objects.h"

#include <gmock/gmock.h>

#include "base/text.h"
#include "support/process.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;
using support::root;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// The default id is the default location of make_program, so a test makes the folder first.
// Updating keeps settings that the new setup string leaves out.
HOBJECT make_folder(const char* title, const std::string& setup = "OBJECTID=<F>") {
  return WinCreateObject("WPFolder", title, setup.c_str(), "<WP_DESKTOP>", CO_UPDATEIFEXISTS);
}

HOBJECT make_program(const std::string& title, const std::string& setup,
                     const char* location = "<F>") {
  return WinCreateObject("WPProgram", title.c_str(), setup.c_str(), location, CO_REPLACEIFEXISTS);
}

HOBJECT make_shadow(const char* setup) {
  return WinCreateObject("WPShadow", "Start", setup, "<WP_START>", CO_REPLACEIFEXISTS);
}

// The files of all objects, each checked to be valid.
std::vector<std::string> entries() {
  std::vector<std::string> names;
  for (const char* folder : {"desktop", "startup"}) {
    for (const auto& each : fs::recursive_directory_iterator(root() / folder)) {
      if (each.is_directory()) continue;
      const support::Outcome check = support::run({"desktop-file-validate", each.path()});
      EXPECT_EQ(check.exit_code, 0) << check.output;
      names.push_back(each.path().lexically_relative(root()));
    }
  }
  return names;
}

// Starts an entry as a desktop does, from outside the root, and gives what its program reported.
std::string launch(const fs::path& entry) {
  // Without the variable and from another directory, the entry itself has to supply the root and
  // the working directory.
  const support::Outcome start =
      support::run({"env", "-C", "/", "-u", "KVX_ROOT", "gio", "launch", entry});
  EXPECT_EQ(start.exit_code, 0) << start.output;
  const fs::path report = root() / "report";
  // The launcher may return before the program has written its report.
  EXPECT_TRUE(support::eventually([&] { return exists(report); })) << read_file(entry);
  std::string content = read_file(report);
  // Otherwise the next launch would read this report again.
  fs::remove(report);
  return content;
}

// A program that reports its name, its directory and its arguments.
void write_program(const fs::path& path) {
  // printf repeats its format, so each argument ends in a bar and their borders stay visible. The
  // rename makes the report appear whole.
  support::write_file(path, R"(#!/bin/sh
printf '%s|' "${0##*/}" "${PWD##*/}" "$@" > "$KVX_ROOT/part"
mv "$KVX_ROOT/part" "$KVX_ROOT/report"
)");
  fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
}

TEST(Objects, ProgramStartsInItsDirectoryAndRootWhateverItsPathHolds) {
  write_program(support::drive_c() / "a b;$(x)`y`'%f=^é" / "Run&.exe");
  ASSERT_TRUE(make_folder("Folder"));
  // The same directory as a setup string spells it: letter case is ignored, ^; stands for a
  // semicolon and ^^ for a caret, and byte 82 is é.
  const std::string directory = "C:\\A B^;$(x)`y`'%f=^^\x82";
  ASSERT_TRUE(make_program(
      "Run", "EXENAME=" + directory + "\\RUN&.EXE;PROGTYPE=PM;" +
                 "PARAMETERS=$HOME \"two words\" C:\\%u;STARTUPDIR=" + directory + ";"));

  EXPECT_THAT(entries(),
              UnorderedElementsAre("desktop/Folder/.directory", "desktop/Folder/Run.desktop"));
  // The dollar sign and %u arrive unexpanded, and the quoted words as one argument.
  EXPECT_EQ(launch(root() / "desktop/Folder/Run.desktop"),
            "Run&.exe|a b;$(x)`y`'%f=^é|$HOME|two words|C:\\%u|");
}

TEST(Objects, TitlesNeitherLeaveTheFolderNorAddLines) {
  // As file names these become "_..", "_..-..-x" and "-x", control characters become spaces, and
  // the 300 é, 600 bytes in UTF-8, are cut to 100.
  for (const std::string& title :
       {std::string(".."), std::string("../../x"), std::string("/x"), std::string("a\nExec=evil"),
        std::string("a\rExec=evil\\"), std::string(300, '\x82')}) {
    const std::string id = "<" + title + ">";
    const std::string setup =
        text::format("OBJECTID=%s;ICONFILE=C:\\F.ICO;EXENAME=C:\\P.EXE;PARAMETERS=%s", id.c_str(),
                     title.c_str());
    ASSERT_TRUE(make_folder(title.c_str(), setup));
    ASSERT_TRUE(make_program(title, setup, id.c_str()));
  }
  const std::vector<std::string> names = entries();
  // Six titles, each with a folder's .directory and a program.
  EXPECT_EQ(names.size(), 12U);
  for (const std::string& name : names) {
    // Exactly one folder below desktop, with no leading dot.
    EXPECT_THAT(name, testing::MatchesRegex("desktop/[^./][^/]*/[^/]+"));
    EXPECT_THAT(read_file(root() / name), testing::Not(testing::ContainsRegex("[\r\n]Exec=evil")));
  }
  // The file name has a space for the line break, while the Name key keeps it as an escape and so
  // stays on one line.
  EXPECT_THAT(read_file(root() / "desktop/a Exec=evil/.directory"),
              HasSubstr("\nName=a\\nExec=evil\n"));
}

PIECE(installs) {
  EXPECT_TRUE(make_folder("Old", "OBJECTID=<F>;ICONFILE=C:\\F.ICO"));
  EXPECT_TRUE(make_program("One", "OBJECTID=<1>;EXENAME=C:\\A.EXE;PARAMETERS=first"));
  EXPECT_TRUE(make_program("Same", "OBJECTID=<2>;EXENAME=C:\\B.EXE"));
}

TEST(Objects, IdFindsTheObjectOfAnEarlierRunUnderANewTitle) {
  // Runs in a child process, so the ids must be found from what it left in the root.
  ASSERT_EQ(support::Process(installs).wait(), 0);
  ASSERT_TRUE(make_folder("New"));
  // The title is taken by <2>, so <1> moves from One to "Same (2)". The next call replaces it
  // there, and no third file appears.
  ASSERT_TRUE(make_program("Same", "OBJECTID=<1>;EXENAME=C:\\A.EXE"));
  ASSERT_TRUE(make_program("Same", "OBJECTID=<1>;EXENAME=C:\\C.EXE"));

  EXPECT_THAT(entries(), UnorderedElementsAre("desktop/New/.directory", "desktop/New/Same.desktop",
                                              "desktop/New/Same (2).desktop"));
  // The icon comes from the first setup string, as the update names none.
  EXPECT_THAT(read_file(root() / "desktop/New/.directory"), HasSubstr("/drives/c/F.ICO\n"));
  EXPECT_THAT(read_file(root() / "desktop/New/Same.desktop"), HasSubstr("/B.EXE\"\n"));
  EXPECT_THAT(read_file(root() / "desktop/New/Same (2).desktop"), HasSubstr("/C.EXE\"\n"));
}

TEST(Objects, ShadowFollowsItsProgramAndNeedsOne) {
  write_program(support::drive_c() / "OLD/A.EXE");
  write_program(support::drive_c() / "NEW/B.EXE");
  ASSERT_TRUE(make_folder("Folder"));
  // No program has the id <P> yet.
  EXPECT_FALSE(make_shadow("OBJECTID=<S>;SHADOWID=<P>"));

  ASSERT_TRUE(make_program("P", "OBJECTID=<P>;EXENAME=C:\\OLD\\A.EXE;STARTUPDIR=C:"));
  ASSERT_TRUE(make_shadow("OBJECTID=<S>;SHADOWID=<P>"));
  EXPECT_EQ(launch(root() / "startup/Start.desktop"), "A.EXE|c|");
  // The shadow is not made again, yet starts the new program. An EXENAME without a path is found
  // in STARTUPDIR.
  ASSERT_TRUE(make_program("P", "OBJECTID=<P>;EXENAME=B.EXE;STARTUPDIR=C:\\NEW"));
  EXPECT_EQ(launch(root() / "startup/Start.desktop"), "B.EXE|NEW|");

  // Takes the program and the folder's id along, so neither the shadow's target nor the location
  // <F> can be found. The shadow's own file stays.
  fs::remove_all(root() / "desktop/Folder");
  EXPECT_FALSE(make_shadow("OBJECTID=<S>;SHADOWID=<P>"));
  EXPECT_FALSE(make_program("P", "EXENAME=C:\\OLD\\A.EXE"));
  EXPECT_TRUE(make_folder("Folder"));
  EXPECT_THAT(entries(),
              UnorderedElementsAre("desktop/Folder/.directory", "startup/Start.desktop"));
}

TEST(Objects, RefusedObjectLeavesTheOldOneAsItWas) {
  ASSERT_TRUE(make_program("P", "OBJECTID=<P>;EXENAME=C:\\A.EXE", "<WP_START>"));
  const std::string before = read_file(root() / "startup/P.desktop");

  // No program, a drive that does not exist, a line break in the path, and a missing start
  // directory. All use the id <P>, so a half-done replacement would show in the old file.
  for (const char* setup :
       {"OBJECTID=<P>", "OBJECTID=<P>;EXENAME=Q:\\A.EXE", "OBJECTID=<P>;EXENAME=C:\\A\nB.EXE",
        "OBJECTID=<P>;EXENAME=C:\\A.EXE;STARTUPDIR=C:\\NO\\WHERE"}) {
    EXPECT_FALSE(make_program("Other", setup, "<WP_START>")) << setup;
  }
  EXPECT_FALSE(WinCreateObject("WPDisk", "P", "EXENAME=C:\\A.EXE", "<WP_START>", 0));
  // An id of the system's own folders cannot be claimed.
  EXPECT_FALSE(make_folder("Mine", "OBJECTID=<WP_START>"));
  EXPECT_THAT(entries(), UnorderedElementsAre("startup/P.desktop"));
  EXPECT_EQ(read_file(root() / "startup/P.desktop"), before);

  fs::remove(root() / "desktop");
  // With a plain file in its place, the desktop folder cannot be created.
  support::write_file(root() / "desktop", "");
  EXPECT_FALSE(make_folder("Folder"));
}

}  // namespace
