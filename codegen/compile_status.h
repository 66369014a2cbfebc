// The code provider table through which the runtime reaches the live compile
// tier, the per-session seal that keeps a whole session on interpreted
// overlays, and the compile tier's status as JSON (debug server, crash
// report).
#pragma once

#include <cstddef>

#include "codegen/codegen_services.h"

int code_provider_session_interpreted_sealed();
// All or nothing: 1 when both the compile tier and the overlay loader are
// sealed; only before the first guest cycle and while no shard is loaded.
int code_provider_session_seal_interpreted();

// The JSON escaping of both writers; stops when at most 8 bytes of out
// remain. Answers the length written.
size_t json_escape_into(char* out, size_t size, const char* text, size_t length);
// snprintf semantics: the length the whole object needs.
int autocompile_status_json(char* buffer, size_t size);
// 0 for a null buffer or a size below 3; "{}" (2) when anything did not fit.
int autocompile_report_json(char* buffer, size_t size);
