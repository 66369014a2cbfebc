// The launcher's keyboard focus. Tab and Shift+Tab move it through every
// control of the window that has it, in the order the page lays them out,
// wrapping at the ends; a text field reached this way takes the typing (this
// Dear ImGui's own Tab visits text fields only). The arrows go to the
// nearest control in their direction across the panels of a page, not only
// inside the panel the focus is in. User-interface thread only.
#pragma once

struct ImGuiContext;

// From now on the context's controls are noted as they are drawn.
void key_nav_attach(ImGuiContext* ctx);
// Before the context is destroyed.
void key_nav_detach(ImGuiContext* ctx);
// Right after ImGui::NewFrame: a Tab pressed in this frame moves the focus
// along the controls of the last frame. True when it moved.
bool key_nav_new_frame();
// After the frame's windows, before ImGui::Render: an arrow's move goes to
// the nearest control of the whole page.
void key_nav_end_frame();
