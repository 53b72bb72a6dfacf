// RunExport: the export command from the drawing check to the written OBJ file.
#pragma once

#include "host/od_ed_command.h"
#include "platform/mfc/win_types.h"

// owner: the host main window's handle, or null for none; it owns the message box and parents the
// file and options dialogs. context: as the host hands it to the command, or null when no drawing
// is open. Selects, converts, asks for the file and the options, rotates on "Y Up", writes, and
// prints the outcome on the command line. Result 1 when the file was written, else 0. Catches
// nothing: a host error of its own casts, a cancelled selection and any other exception leave
// after everything it holds has been released.
int RunExport(HWND* owner, OdEdCommandContext* context);
