// Small text helpers the lobby pages share: fixed fields filled like
// snprintf (always terminated, cut at the last byte), and peer text that
// is drawn, never used as a format.
#pragma once

#include "launcher/ui/theme.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

void np_format(char* dst, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

template <size_t N>
void np_set(char (&dst)[N], const char* text) {
    std::snprintf(dst, N, "%s", text ? text : "");
}

// Appends separator and text while both fit, else leaves dst as it was.
void np_append(char* dst, size_t size, const char* separator, const char* text);

bool np_starts_with(const char* text, const char* prefix);

// A line of text in a theme colour, never formatted.
void np_text(const DudColor& color, const char* text);
void np_text_wrapped(const DudColor& color, const char* text);
// A tooltip for the last item, wrapped at width pixels (0: no wrap).
void np_tooltip(const char* text, float width, bool when_disabled);
