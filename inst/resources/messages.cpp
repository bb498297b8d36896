/*
 * Pairs message ids with a Presentation Manager box style and an English text, in one constant
 * table that message_table() hands out as a read-only view. The style decides which buttons and
 * icon a box has, and the text must agree with it, since several texts tell the user what the
 * buttons do. Code elsewhere names a message by its id, as the script's parser does with
 * MSG_BAD_PARAMETERS, so a text can be reworded here without touching the callers as long as its
 * %s stay the same.
 */
#include "pm/desktop.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

// A plain statement with a single OK button, so the user has no choice to make. The texts that use
// it report a result, a step that failed or an entry to correct, and none of them says that the
// installation is being ended.
constexpr u32 kNotice = MB_OK | MB_INFORMATION;
// Has only OK as well, but with the error icon. The rows that use it tell the user that this run
// is over, so a message after which the installation goes on belongs under kNotice.
// MSG_TARGET_NOT_CREATED and MSG_DESTINATION_NOT_CREATED show the difference: both report a
// directory that could not be created, but only the second is a kError and says that the
// installation ends.
constexpr u32 kError = MB_OK | MB_ERROR;
// For a text that is itself a question. The flags for buttons and for icons lie in separate groups
// of bits, so one of each can be joined with |. Two sets of buttons must not be joined, because
// their bits would merge into the number of another set.
constexpr u32 kYesOrNo = MB_YESNO | MB_QUERY;
// Cancel does not stop the installation here. In the rows that use this style it leads back to an
// earlier choice, the destination directory or the communications device, while OK goes on in
// spite of the warning. The texts spell this out, because the button labels alone would not tell.
constexpr u32 kOkOrCancel = MB_OKCANCEL | MB_WARNING;
// For a file that could not be copied. As the texts put it, Abort ends the installation, Retry
// copies again and Ignore goes on with the remaining files. MSG_COPY_FAILED and MSG_FILE_IN_USE
// explain the buttons in the same words, so a change to what a button does has to reach both.
constexpr u32 kAbortRetryIgnore = MB_ABORTRETRYIGNORE | MB_WARNING;

// Shared by MSG_SCRIPT_READ_ERROR and MSG_BAD_PARAMETERS, so the user sees the same words for a
// script that cannot be read and for a line with wrong parameters. The cause is found in the
// trace, where the loader and the parsers write it before the message is requested.
constexpr char kScriptError[] =
    "An error occurred in the installation process - Please contact your system administrator.  "
    "Ending the installation.";
// Shared by MSG_CDM_FAILED, MSG_SEMAPHORE_FAILED, MSG_THREAD_FAILED and MSG_OSS_FAILED. It has no
// %s, so the box does not show which of them occurred, and a new wording reaches all four.
constexpr char kSeriousError[] =
    "A serious error has occurred - Please contact your system administrator.  Ending the "
    "installation.";

// Where a text has two %s, their order is a contract with the caller: MSG_COPY_FAILED wants the
// file and then its destination, MSG_PROGRAM_MISSING the program and then its version. A rewording
// that swaps them would print each in the other's place. A number has to come as text, as in
// MSG_PORT_INVALID. The double \r sets the explanation of the buttons apart from the message.
// MSG_NO_NETWORK_CONFIGURED adds MB_DEFBUTTON2, which makes Cancel the default, so a hasty Enter
// leads back to configuring a device.
constexpr Message kMessages[] = {
    {MSG_SCRIPT_READ_ERROR, kError, kScriptError},
    {MSG_NO_SCRIPT, kError,
     "File KVXINST.SCR is not available - Please contact your system administrator.  Ending the "
     "installation."},
    {MSG_NO_HELP, kNotice,
     "There is no help available.  Please contact your system administrator if you require on-line "
     "help."},
    {MSG_NO_MEMORY, kError,
     "Insufficient resources - ending the installation.  Close some other applications, then try "
     "again."},
    {MSG_BAD_PARAMETERS, kError, kScriptError},
    {MSG_NO_SPACE_BUT_INSTALLED, kOkOrCancel,
     "There is not enough free space available in directory %s.  However, ORV is already installed "
     "in the target directory and can be overwritten, creating more space.\r\rClick on OK to "
     "continue, or Cancel to change the destination directory."},
    {MSG_NO_SUCH_DRIVE, kNotice, "Drive %s does not exist.  Please enter another target drive."},
    {MSG_PROGRAM_MISSING, kNotice,
     "%s (version %s) is not installed on your system.  This program is required to run ORV "
     "successfully."},
    {MSG_CDM_FAILED, kError, kSeriousError},
    {MSG_COPY_FAILED, kAbortRetryIgnore,
     "Failed to copy %s to %s.  ORV needs this file to work correctly.\r\rClick on Abort to end "
     "the installation, Retry to copy again, or Ignore to copy the remaining files."},
    {MSG_TARGET_NOT_CREATED, kNotice,
     "Could not create directory %s.  Please check that you have write access."},
    {MSG_DRIVER_FAILED, kNotice, "Unable to install a device driver."},
    {MSG_WRONG_DISK, kNotice, "Please insert the correct disk."},
    {MSG_TARGET_EMPTY, kNotice, "You must enter a target directory for the installation."},
    {MSG_TARGET_INVALID, kNotice,
     "The target directory name is not valid.  Please enter a new one."},
    {MSG_LSM_DIALOG_FAILED, kNotice,
     "Unable to set the address for the selected communications type.  Close some other "
     "applications, then try again."},
    {MSG_VSM_DIALOG_FAILED, kNotice,
     "Unable to configure the selected video type.  Close some other applications, then try "
     "again."},
    {MSG_LSM_NOT_SAVED, kNotice,
     "Unable to save the configuration information for the selected communications type.  Please "
     "check that you have enough disk space free."},
    {MSG_VSM_NOT_SAVED, kNotice,
     "Unable to save the configuration information for the selected video type.  Please check that "
     "you have enough disk space free."},
    {MSG_LSM_DIRECTORY_FAILED, kNotice,
     "Unable to configure any communications devices.  You will be unable to call other ORV users "
     "until a communications device has been configured - This may be done from the ORV Call "
     "Manager utility."},
    {MSG_VSM_DIRECTORY_FAILED, kNotice,
     "Unable to configure any video devices.  You will be unable to use the Video utility until at "
     "least one video device has been configured - This may be done from the ORV Call Manager "
     "utility."},
    {MSG_REGISTER_FAILED, kNotice,
     "Unable to register %s as ORV aware.  If an application is not registered, it cannot be "
     "invoked by another ORV user."},
    {MSG_UPDATE_FAILED, kNotice,
     "Unable to update %s.  This may be because you do not have write access to the file."},
    {MSG_CONFIG_SYS_NOT_REPLACED, kNotice,
     "Unable to overwrite CONFIG.SYS - new version saved in CONFIG.ORV.  This may be because you "
     "do not have write access to CONFIG.SYS.  CONFIG.ORV must be copied over CONFIG.SYS before "
     "ORV can be run.  Consult your system admin if you need more advice."},
    {MSG_STARTUP_FAILED, kNotice,
     "Unable to add ORV to the Startup folder.  ORV will not be started automatically when you "
     "next restart your system."},
    {MSG_VERSION_NOT_WRITTEN, kNotice, "Unable to write version information for %s."},
    {MSG_FOLDER_FAILED, kNotice,
     "Unable to create a Workplace Shell folder for ORV.  You can either create your own folder, "
     "or run ORV from the command line.  Please contact your system admin if you require further "
     "advice."},
    {MSG_RUN_FAILED, kNotice, "Unable to run program %s."},
    {MSG_PROGRAM_NOT_CHECKED, kNotice,
     "Unable to check if %s (version %s) is installed on your system.  This is required for ORV."},
    {MSG_DEREGISTER_FAILED, kNotice,
     "Unable to deregister %s as ORV aware.  It will still be possible to use this application "
     "with ORV."},
    {MSG_ADDRESS_BOOK_FAILED, kNotice,
     "Unable to define address book %s.  You may register the address book using the ORV Address "
     "Book utility."},
    {MSG_PORT_EMPTY, kNotice, "You must enter a communications port number."},
    {MSG_PORT_INVALID, kNotice,
     "Incorrect value for communications port number.  This should be a number in the range 1 "
     "through %s.  Please enter another value."},
    {MSG_REPLACE_LINE, kYesOrNo, "Do you want to replace the line %s with the line %s in CONFIG"},
    {MSG_SEMAPHORE_FAILED, kError, kSeriousError},
    {MSG_THREAD_FAILED, kError, kSeriousError},
    {MSG_PERSONAL_NOT_SAVED, kNotice,
     "Unable to save your personal information to disk.  Please check that you have enough disk "
     "space free."},
    {MSG_MIRROR_FAILED, kNotice,
     "Unable to install the Chalkboard utility mirroring DLL.  Chalkboard will still run, but you "
     "will be unable to mirror a window by clicking on the mirror button."},
    {MSG_NO_NETWORK_CONFIGURED, kOkOrCancel | MB_DEFBUTTON2,
     "No communications devices have been configured.  At least one communications device must be "
     "configured to allow you to call other ORV users.\r\rClick on OK to continue, or Cancel to "
     "configure a communications device."},
    {MSG_NO_LSM_FOUND, kNotice,
     "Unable to configure any comms devices.  You will be unable to call other ORV users until at "
     "least one communications device has been configured - you can do this using the ORV Call "
     "Manager utility."},
    {MSG_REMOVAL_INCOMPLETE, kNotice,
     "The previous ORV configuration information could not be completely removed.  Some "
     "configuration information may remain from the previous version."},
    {MSG_PARTLY_INSTALLED, kNotice,
     "ORV has only been partially installed, and will not run.  Files have been copied to the "
     "destination directory."},
    {MSG_INSTALLER_RUNNING, kError,
     "ORV Installation is already running on your system.  Only one copy may be run at a "
     "time.\r\rClick on OK to end this copy of the installation program."},
    {MSG_PRODUCT_RUNNING, kError,
     "ORV is already running on your system.  Please close all ORV aware applications, then run "
     "Install again."},
    {MSG_FILE_IN_USE, kAbortRetryIgnore,
     "The file %s is in use by your system and cannot be updated until you close any applications "
     "which are using it.\r\rClick on Abort to end the installation, Retry to copy again, or "
     "Ignore to copy the remaining files."},
    {MSG_CONFIRM_STOP, kYesOrNo, "Are you sure you want to end the installation ?"},
    {MSG_OSS_FAILED, kError, kSeriousError},
    {MSG_UNPACK_FAILED, kNotice,
     "Failed to unpack files from %s to directory %s.  ORV needs these files to work correctly."},
    {MSG_UNPACK_IN_USE, kNotice,
     "Failed to unpack files to directory %s.  One or more files in this directory are in use by "
     "your system.  You must close any applications which are using these files before they can be "
     "updated."},
    {MSG_INSTALLED_REBOOT, kNotice,
     "Orvanel/2 has been successfully installed.  Please reboot your system before running "
     "Orvanel/2."},
    {MSG_INSTALLED_REPLACE_CONFIG, kNotice,
     "Orvanel/2 has been successfully installed.  Please replace your CONFIG.SYS with the file "
     "CONFIG.ORV before restarting your system and running Orvanel/2."},
    {MSG_INSTALLED, kNotice,
     "Orvanel/2 has been successfully installed.  You can now run Orvanel/2."},
    {MSG_DESTINATION_NOT_CREATED, kError,
     "Could not create directory %s.  Please check that you have write access.  Ending the "
     "installation."},
    {MSG_TABLET_FAILED, kNotice, "Unable to install tablet support."},
    {MSG_INSTALLED_WITH_ERRORS, kNotice,
     "Errors occurred during installation which may prevent ORV from running successfully."},
    {MSG_TARGET_IS_SOURCE, kNotice,
     "The target directory name is the directory from which Install is running. Please enter a new "
     "one."},
    {MSG_NO_SPACE, kOkOrCancel,
     "There is not enough space available in directory %s.\r\rClick on OK to continue, or Cancel "
     "to change the destination directory."},
    {MSG_CONFIG_SYS_NOT_BACKED_UP, kNotice,
     "Unable to back up your CONFIG.SYS.  Changes needed to run ORV have been written to "
     "CONFIG.ORV.  These changes must be copied to your CONFIG.SYS before ORV can be run.  Consult "
     "your system administrator if you need more advice."},
    {MSG_NAME_MISSING, kNotice, "You must supply a name."},
};

}  // namespace

// The span takes its length from the array, so a new row is included without a count to update.
// Nothing here keeps the rows in order of id, so a lookup has to compare ids one by one.
std::span<const Message> message_table() { return kMessages; }
