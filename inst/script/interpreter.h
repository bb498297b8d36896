#pragma once

// The script thread's body: loads KVXINST.SCR from the current directory and runs it line by line.
void process_script(void* unused);
