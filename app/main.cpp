// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"
#include "app/windows.h"

// Hands start the program's set of three windows, and returns start's status as the process's.
int main(int argc, char** argv) { return tovalin::app::start(argc, argv, tovalin::app::window_set); }
