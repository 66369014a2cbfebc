// The process started only to audit the compiled-in mod plugins.
#pragma once

// "--audit-mod-plugins": the folders after it (up to the next "--" argument)
// are audited; prints the report and answers the exit status (0 PASS,
// 1 FAIL).
int run_mod_plugin_audit(int argc, char** argv, int option_index);
