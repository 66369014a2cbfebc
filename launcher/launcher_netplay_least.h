// Smallest form of the lobby pages' calls the netplay footer makes before
// their own files exist: one declaration per function, each removed here
// once its real form lands.
#pragma once

struct LauncherModel;

// Joins an automatch queue ("" lets the server choose).
void np_automatch_queue(LauncherModel* model, const char* queue_id);
