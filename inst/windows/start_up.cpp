// The main window's constructor and destructor, which start up and shut down the program.

#include "base/text.h"
#include "cp/files.h"
#include "cp/semaphores.h"
#include "globals.h"
#include "kvxtrace.h"
#include "kvxutil.h"
#include "paths.h"
#include "requests.h"
#include "windows/main_window.h"
#include "windows/pointer.h"
#include "windows/state.h"

namespace {

constexpr Tracer kTrace("inmain.obj");

constexpr std::size_t kMaxTitle = 60;
constexpr std::size_t kMaxEnabledText = 40;

// Before the data manager and the OSS leave the process.
constexpr u32 kExitListOrder = 80;

// The help files are copied from a diskette to the boot drive, as the diskette will be changed.
std::string glb_inst_help_copy;
std::string glb_lsm_help_copy;

std::string drive_letter(u32 drive) { return {static_cast<char>('A' - 1 + drive)}; }

// False when the current directory's name is too long for $SOURCE.
bool find_source_dir() {
  char directory[kMaxPath + 1] = "";
  const APIRET rc = DosQueryCurrentDir(0, directory, sizeof directory);
  glb_source_dir = without_final_backslash(drive_letter(DosQueryCurrentDisk()) + ":\\" + directory);
  kTrace.text("Source dir", glb_source_dir);
  if (rc != NO_ERROR) {
    kTrace.error().value("Failed to query current directory, rc", rc);
    return false;
  }
  if (glb_source_dir.size() > kMaxPath) {
    kTrace.error().value("Source dir too long for $SOURCE, characters", glb_source_dir.size());
    return false;
  }
  return true;
}

bool source_is_diskette() {
  const char drive = text::upper(glb_source_dir[0]);
  return drive == 'A' || drive == 'B';
}

std::string copy_to_boot_drive(const std::string& file) {
  std::string copy = glb_boot_drive + ":\\" + file;
  co_copy_file(copy.c_str(), (glb_source_dir + "\\" + file).c_str());
  return copy;
}

// As the program ends, whichever way it does.
void remove_help_copies() {
  if (glb_install_type != INSTALL_DISKETTE) return;
  oss_fremove(glb_inst_help_copy.c_str());
  oss_fremove(glb_lsm_help_copy.c_str());
}

// Ctrl+C and SIGTERM end the process without the main window's destructor.
void remove_help_copies_at_exit(u32 /*reason*/) {
  remove_help_copies();
  oss_exit_list(OSS_EXIT_LIST_DONE, 0, nullptr);
}

// Gives the names of the help files, separated by a blank.
std::string provide_help_files() {
  if (!source_is_diskette()) return "KVXINST.HLP KVXLSM.HLP";
  glb_inst_help_copy = copy_to_boot_drive("KVXINST.HLP");
  glb_lsm_help_copy = copy_to_boot_drive("KVXLSM.HLP");
  oss_exit_list(OSS_EXIT_LIST_ADD, kExitListOrder, remove_help_copies_at_exit);
  return glb_inst_help_copy + " " + glb_lsm_help_copy;
}

// The mutex stays owned until the process ends.
bool claim(const char* mutex_name) {
  HMTX mutex = 0;
  return DosCreateMutexSem(mutex_name, &mutex, true) == NO_ERROR;
}

}  // namespace

INC::INC(bool& ok) : logo_(IDR_LOGO) {
  const auto call = kTrace.enter("INC::Constructor");
  WinChangeSwitchEntry(Handle(), kit::ResString(IDS_SWITCH_TITLE, kMaxTitle).c_str());
  glb_enabled_text = kit::ResString(IDS_ENABLED, kMaxEnabledText);
  glb_main_window = this;
  show_wait_pointer();

  glb_boot_drive = drive_letter(DosQuerySysInfo(QSV_BOOT_DRIVE));
  kTrace.text("Boot drive", glb_boot_drive);
  const bool has_source = find_source_dir();
  glb_install_type = source_is_diskette() ? INSTALL_DISKETTE : INSTALL_LAN;
  glb_main_hwnd = Handle();
  kTrace.value("Main window", glb_main_hwnd);

  EnableFrameControls(kit::FCF_SYSMENU | kit::FCF_SIZEBORDER | kit::FCF_MINBUTTON |
                      kit::FCF_MAXBUTTON);
  const bool has_help = open_help();
  SetIcon(IDR_ICON);
  SetCaption(kit::ResString(IDS_CAPTION));
  make_buttons();
  SetAccel(IDR_ACCELERATORS);
  inc_draw_logo();
  grow_to_minimum();
  show_arrow_pointer();
  kTrace.note("About to show main window");
  Show();

  ok = may_run(ok && has_source);
  if (ok && !has_help) inc_message_box(MSG_NO_HELP, *this);
}

INC::~INC() {
  const auto call = kTrace.enter("INC::Destructor");
  Hide();
  stop_script_thread();
  glb_help.reset();
  remove_help_copies();
  if (!glb_inst_help_copy.empty())
    oss_exit_list(OSS_EXIT_LIST_REMOVE, 0, remove_help_copies_at_exit);
  if (glb_cdm_initialised) cdm_terminate(glb_cdm_handle);
  show_arrow_pointer();
}

bool INC::open_help() {
  glb_help = std::make_unique<kit::HelpDisplay>(provide_help_files());
  if (glb_help->Error()) return false;
  EnableHelp(*glb_help);
  const std::string title = kit::ResString(IDS_HELP_TITLE, kMaxTitle);
  WinSendMsg(glb_help->Handle(), kit::HM_SET_HELP_WINDOW_TITLE,
             reinterpret_cast<MPARAM>(title.c_str()), 0);
  return true;
}

void INC::make_buttons() {
  constexpr u32 kIds[kButtonCount] = {IDC_INSTALL, IDC_CANCEL, IDC_HELP};
  constexpr u32 kTexts[kButtonCount] = {IDS_INSTALL, IDS_CANCEL, IDS_HELP};
  constexpr kit::Point kMargin{20, 10};

  const kit::Dimension text = TextSize(kit::ResString(IDS_INSTALL));
  const kit::Dimension size{text.width + 30, text.height + 10};
  const kit::Dimension cell{size.width + 2 * kMargin.x, size.height + 2 * kMargin.y};
  for (int each = 0; each < kButtonCount; ++each) {
    const kit::Point position{kMargin.x + each * cell.width, kMargin.y};
    buttons_[each].emplace(*this, kIds[each], position, size, kit::ResString(kTexts[each]));
  }
  button_band_ = {kButtonCount * cell.width, cell.height};
  buttons_[kInstall]->SetDefault(true);
  buttons_[kInstall]->SetFocus();
}

void INC::grow_to_minimum() {
  const kit::Dimension window = GetSize();
  const kit::Dimension canvas = CanvasRect();
  const kit::Dimension wanted{window.width + std::max(0, minimum_canvas_->width - canvas.width),
                              window.height + std::max(0, minimum_canvas_->height - canvas.height)};
  if (wanted.height != window.height) {
    // The top edge stays, as long as the bottom edge remains on the screen.
    const kit::Point corner = GetPosition();
    const i32 y = std::max(1, corner.y + window.height - wanted.height);
    kTrace.value("Current Y position", corner.y);
    kTrace.value("New Y position", y);
    ChangePosition({corner.x, y});
  }
  ChangeSize(wanted);
}

bool INC::may_run(bool started) {
  const auto refuse = [this](MessageId reason) {
    inc_message_box(reason, *this);
    return false;
  };
  if (!started) return refuse(MSG_OSS_FAILED);
  if (!claim("\\SEM32\\KVXINST")) return refuse(MSG_INSTALLER_RUNNING);
  // The product's programs hold this one while they run.
  if (!claim("\\SEM32\\KVXCAPI")) return refuse(MSG_PRODUCT_RUNNING);
  return true;
}
