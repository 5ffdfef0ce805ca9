#pragma once
// The dialog layer over GTK 3, the launcher's. GTK starts at the first dialog
// (gtk_init_check, which also sets the process locale from the environment);
// without a display create_dialog fails and last_error says why.
//
// A dialog is a fixed-size toplevel window holding a GtkFixed, each control put
// at its template rectangle: labels are GtkLabels, group boxes GtkFrames, drop-down
// lists GtkComboBoxTexts, check boxes and push buttons GtkCheckButtons and
// GtkButtons, the picture frame a drawing area. The font is 8-point Liberation
// Sans for the whole program, set by a style provider, so the labels fit their
// boxes. The handler of each control is blocked while the program sets its
// selection or check, since GTK, unlike the user, would notify then too.
#include "platform/dialog.h"

namespace platform {

// The process's one GTK dialog layer; lives until the process ends.
DIALOG_BACKEND* gtk_dialog_backend();

}  // namespace platform
