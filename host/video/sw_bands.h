// The software window's picture conversion off the guest's thread.
//
// A changing frame at a high internal resolution is a large picture to widen
// from 16-bit VRAM words into the present texture's 32-bit words. The
// conversion thread converts it band by band while the calling thread (the
// one that owns the SDL renderer, which alone may upload) uploads each band
// as soon as it is done, so the caller's thread spends its time on uploads
// only. Both sides are done with the picture when the call returns: what is
// shown is what a conversion on the caller's thread would show.
#pragma once

#include <functional>

// Runs convert(k) for k = 0 .. bands - 1, in order, on the conversion thread
// (on the calling thread when none can be started), and upload(k) on the
// calling thread once band k is converted. Returns when every convert has
// returned: true when all of them answered true; after a false answer no
// band is uploaded any more and the caller makes the picture another way.
bool sw_bands_run(int bands, const std::function<bool(int)>& convert, const std::function<void(int)>& upload);

// Ends the conversion thread (teardown; the next run starts it again).
void sw_bands_stop();

// Tests: how many times a conversion thread was started, and how many runs
// there were.
int sw_bands_threads_started();
int sw_bands_runs();
