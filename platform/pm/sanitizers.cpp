// Part of every program that uses PLATPM.DLL in a build with sanitizers, which ask the program
// itself, not its libraries, for these.

// NOLINTBEGIN(bugprone-reserved-identifier)

// The font library links its data by offsets, which the leak checker cannot follow. The D-Bus
// library loses a block when Qt looks for a session bus and there is none.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

// Qt is not instrumented, so the way in which its own threads hand over data cannot be seen.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so\n"
         "called_from_lib:libQt6DBus.so\n"
         "called_from_lib:libQt6Gui.so\n"
         "called_from_lib:libQt6XcbQpa.so\n"
         "called_from_lib:libglib-2.0.so\n"
         "called_from_lib:libxcb.so\n";
}

// NOLINTEND(bugprone-reserved-identifier)
