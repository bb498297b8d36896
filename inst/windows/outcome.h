// The two ends of an installation. Both tell the user and end the message loop.
#pragma once

void end_stopped_installation();

// First offers to replace CONFIG.SYS, when the script has prepared changes to it.
void end_finished_installation();
