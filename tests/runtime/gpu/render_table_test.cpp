// The renderer table is a name and its operations in a fixed order; the
// picture in the window texture's byte order is the last one, added after the
// display-mode notice so that every other operation keeps its place.
#include <gtest/gtest.h>

#include <cstddef>

#include "runtime/gpu/gpu_render.h"

TEST(RendererTable, ANameAndFortySixOperationsWithTheTextureOrderPictureLast) {
    EXPECT_EQ(offsetof(GpuRenderBackend, init), sizeof(void*));
    EXPECT_EQ(offsetof(GpuRenderBackend, render_display), 24 * sizeof(void*));
    EXPECT_EQ(offsetof(GpuRenderBackend, display_mode_changed), 45 * sizeof(void*));
    EXPECT_EQ(offsetof(GpuRenderBackend, render_display_hires_rgba), 46 * sizeof(void*));
    EXPECT_EQ(sizeof(GpuRenderBackend), 47 * sizeof(void*));
}
