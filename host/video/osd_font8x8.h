// The on-screen display's font; the savestate layer's menu images draw with
// it too, so it lives below both.
#pragma once

#include "platform/font8x8.h"
