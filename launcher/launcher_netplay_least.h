// Smallest form of the netplay lobby's services the controls pages call,
// until the lobby's own files exist. One declaration per function, each
// removed here once its real form lands.
#pragma once

struct LauncherModel;

// The 0-based seat this machine is likely to take in a netplay session.
int np_guess_local_seat(const LauncherModel* model);
