#include "runtime/core/switches.h"

#include <stdlib.h>
#include <string.h>

static const PsxSwitchInfo s_info[PSX_SWITCH_COUNT] = {
#define PSX_SWITCH_INFO(id, name, unset, meaning) {name, unset, meaning},
    PSX_SWITCHES(PSX_SWITCH_INFO)
#undef PSX_SWITCH_INFO
};

static char* s_text[PSX_SWITCH_COUNT];

const char* psx_switch(PsxSwitchId id) { return (unsigned)id < PSX_SWITCH_COUNT ? s_text[id] : NULL; }

int psx_switch_on(PsxSwitchId id) {
    const char* v = psx_switch(id);
    return v && v[0] != '\0' && v[0] != '0';
}

void psx_switch_set(PsxSwitchId id, const char* text) {
    if ((unsigned)id >= PSX_SWITCH_COUNT) return;
    char* copy = NULL;
    if (text) {
        size_t n = strlen(text) + 1;
        copy = malloc(n);
        if (!copy) return; /* keeps the old text rather than losing the switch */
        memcpy(copy, text, n);
    }
    free(s_text[id]);
    s_text[id] = copy;
}

void psx_switches_clear(void) {
    for (int i = 0; i < PSX_SWITCH_COUNT; ++i) psx_switch_set((PsxSwitchId)i, NULL);
}

void psx_switches_load_from_environment(void) {
    for (int i = 0; i < PSX_SWITCH_COUNT; ++i) psx_switch_set((PsxSwitchId)i, getenv(s_info[i].name));
}

const PsxSwitchInfo* psx_switch_info(PsxSwitchId id) { return (unsigned)id < PSX_SWITCH_COUNT ? &s_info[id] : NULL; }

int psx_switch_find(const char* name) {
    for (int i = 0; name && i < PSX_SWITCH_COUNT; ++i) {
        if (strcmp(s_info[i].name, name) == 0) return i;
    }
    return -1;
}
