// The CD-ROM drive's host services (runtime/cdrom/cdrom.h, CdromHostHooks):
// the debug event ring and stamps, the netplay session and savestate
// scoping, which sit above the drive and are handed to it at start.
#pragma once

// Installs the table; the drive then also switches to the game's disc speed
// when the game's own code starts.
void install_cdrom_host_hooks();
