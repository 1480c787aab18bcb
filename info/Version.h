// The box version dialog: resets the interface box, reads its version
// information and shows it, with the check box that decides whether the
// dialog opens before every vehicle selection.
#pragma once

#include "platform/gui.h"

// Runs the dialog modally over the owner window; returns when it ends.
void CreateVersionDialog(HWND hOwner);
