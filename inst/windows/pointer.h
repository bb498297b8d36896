#pragma once

// Set the main window's pointer, and glb_dialog_up with it.
void show_arrow_pointer();
void show_wait_pointer();

// Set the desktop's pointer. On a machine without a mouse the wait pointer is made visible.
void set_desktop_wait_pointer();
void set_desktop_arrow_pointer();
