/* Symbolic ids of the program's resources, for the resource scripts and the C++ code.
   String ids are generated from string_table.def. */
#pragma once

#define IDD_RECOVERY_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_LOG_EDIT 1000
#define IDC_INSTALL_DRIVER 1001
