/* Geometry of the main dialog in dialog units: x, y, width, height of the dialog and of each
   control. Read by the resource script (through the C preprocessor) and by the Qt dialog. */
#pragma once

#define DLG_RECOVERY_CX 498
#define DLG_RECOVERY_CY 238

#define DLG_LOG_X 7
#define DLG_LOG_Y 7
#define DLG_LOG_CX 484
#define DLG_LOG_CY 150

#define DLG_START_X 7
#define DLG_START_Y 161
#define DLG_START_CX 198
#define DLG_START_CY 70

#define DLG_DRIVER_X 205
#define DLG_DRIVER_Y 161
#define DLG_DRIVER_CX 110
#define DLG_DRIVER_CY 70

#define DLG_EXIT_X 315
#define DLG_EXIT_Y 161
#define DLG_EXIT_CX 176
#define DLG_EXIT_CY 70

/* The template's font, from which the dialog units take their size. */
#define DLG_FONT_POINTS 8
#define DLG_FONT_FACE "MS Shell Dlg"
