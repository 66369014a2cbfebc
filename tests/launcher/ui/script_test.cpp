// The automation script: command list limits, model-free and model steps,
// "wait-ready", the synthetic gamepad events and the virtual gamepads.
#include "launcher/ui/script.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace {

// A model record the script sees only through these operations.
struct FakeModel {
    int exit_request = 0;
    int busy_polls = 0;
    int play_ready_after = 0;  // polls before PLAY is ready; negative: never
    std::vector<int> views;
    std::vector<std::string> commands;
};

LauncherScriptModelOps fake_ops() {
    LauncherScriptModelOps ops{};
    ops.exit_request = [](LauncherModel* m) { return reinterpret_cast<FakeModel*>(m)->exit_request; };
    ops.set_exit_request = [](LauncherModel* m, int v) { reinterpret_cast<FakeModel*>(m)->exit_request = v; };
    ops.job_running = [](LauncherModel* m) {
        FakeModel* f = reinterpret_cast<FakeModel*>(m);
        return f->busy_polls > 0 ? f->busy_polls-- : 0;
    };
    ops.play_ready = [](LauncherModel* m) {
        FakeModel* f = reinterpret_cast<FakeModel*>(m);
        if (f->play_ready_after < 0) return 0;
        return f->play_ready_after > 0 ? (f->play_ready_after--, 0) : 1;
    };
    ops.set_view = [](LauncherModel* m, int view, int) { reinterpret_cast<FakeModel*>(m)->views.push_back(view); };
    ops.command = [](LauncherModel* m, const char* name, const char* arg) {
        reinterpret_cast<FakeModel*>(m)->commands.push_back(std::string(name) + "=" + arg);
    };
    return ops;
}

class LauncherScript : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        const LauncherScriptModelOps ops = fake_ops();
        launcher_debug_set_model_ops(&ops);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        launcher_debug_shutdown();
        launcher_input_shutdown();
        launcher_debug_set_model_ops(nullptr);
        launcher_debug_init_script(nullptr);
        SDL_Quit();
    }
    LauncherModel* model() { return reinterpret_cast<LauncherModel*>(&model_); }
    // Steps until the script ends (at most limit steps); the number taken.
    int run(int limit = 1000) {
        for (int i = 1; i <= limit; ++i)
            if (launcher_debug_step(nullptr, model()) == 1) return i;
        return -1;
    }
    static int pending_events(Uint32 type) {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type);
    }
    FakeModel model_;
};

TEST_F(LauncherScript, CommandListLimits) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "scroll:" + std::to_string(i) + ";";
    testing::internal::CaptureStderr();
    launcher_debug_init_script(text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[dbg] script: 256 commands\n");
    EXPECT_EQ(launcher_debug_command_count(), 256);
    EXPECT_EQ(run(), 257);
    EXPECT_EQ(launcher_debug_take_scroll(), 255);
    EXPECT_EQ(launcher_debug_take_scroll(), -1);

    model_.exit_request = 0;
    launcher_debug_init_script("   view:mods;;  ; quit;view:home");
    EXPECT_EQ(launcher_debug_command_count(), 3);
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(model_.views, std::vector<int>{4});
    EXPECT_EQ(model_.exit_request, 2);
    // Once the model has decided, the script does nothing more.
    EXPECT_EQ(launcher_debug_step(nullptr, model()), 0);

    launcher_debug_init_script("");
    EXPECT_EQ(launcher_debug_active(), 0);
    EXPECT_EQ(launcher_debug_step(nullptr, model()), 0);
}

// Found by the script's fuzz target: a click far outside any window, or at
// a place that is no number, is ignored rather than converted.
TEST_F(LauncherScript, AClickNoWindowCanHaveIsIgnored) {
    launcher_debug_init_script("click:7,9,1;click:6666666666666666666666,32768;click:nan,5;click:5,inf;quit");
    EXPECT_GT(run(), 0);
    float x = 0, y = 0;
    ASSERT_EQ(launcher_debug_active(), 1);
    ASSERT_EQ(launcher_debug_pointer(&x, &y), 1);
    EXPECT_EQ(x, 7.0f) << "the clicks off the screen leave the pointer where it was";
    EXPECT_EQ(y, 9.0f);
}

// A click moves the pointer in one step and presses in the next, so the
// interface sees the pointer over a control before its press, as with a
// hand on the mouse; a wait after it counts from the press.
TEST_F(LauncherScript, AClickPressesOneStepAfterItsPointerArrives) {
    launcher_debug_init_script("click:40,50,3;wait:1;quit");
    EXPECT_EQ(launcher_debug_step_pending(nullptr), 0);
    EXPECT_EQ(pending_events(SDL_MOUSEMOTION), 1);
    EXPECT_EQ(pending_events(SDL_MOUSEBUTTONDOWN), 0);
    EXPECT_EQ(launcher_debug_step_pending(nullptr), 0);
    EXPECT_EQ(pending_events(SDL_MOUSEBUTTONDOWN), 1);
    EXPECT_EQ(pending_events(SDL_MOUSEBUTTONUP), 1);
    SDL_Event e;
    ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN), 1);
    EXPECT_EQ(e.button.button, 3);
    EXPECT_EQ(e.button.x, 40);
    EXPECT_EQ(e.button.y, 50);
    EXPECT_EQ(launcher_debug_step_pending(nullptr), 0);  // wait:1
    EXPECT_EQ(launcher_debug_step_pending(nullptr), 0);  // the waited step
    EXPECT_EQ(launcher_debug_step_pending(nullptr), 1);  // quit
}

// A text dump records whatever window the script is in, one without a
// model (a notice) too.
// While a script runs, the interface's clock moves one sixtieth of a second
// a frame, so key repeats and double clicks follow the script's frames, not
// the machine's load; without a script the frame keeps its own time.
TEST_F(LauncherScript, TheInterfaceClockCountsFramesWhileAScriptRuns) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 0.5f;
    launcher_debug_frame_time();
    EXPECT_FLOAT_EQ(io.DeltaTime, 0.5f) << "no script";
    launcher_debug_init_script("wait:3;quit");
    launcher_debug_frame_time();
    EXPECT_FLOAT_EQ(io.DeltaTime, 1.0f / 60.0f);
    ImGui::DestroyContext(context);
}

TEST_F(LauncherScript, ADumpNeedsNoModel) {
    launcher_debug_init_script("dump:notice.txt;quit");
    EXPECT_EQ(launcher_debug_step_pending(nullptr), 0);
    EXPECT_STREQ(launcher_debug_take_dump(), "notice.txt");
    EXPECT_EQ(launcher_debug_step_pending(nullptr), 1);
}

TEST_F(LauncherScript, ModelCommandsWaitForTheModel) {
    launcher_debug_init_script("wait:2;view:netplay;tab:3;dump:frame one;bogus:1;quit");
    // wait:2 runs, then two empty steps, then the view command waits.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(launcher_debug_step_pending(nullptr), 0);
    EXPECT_TRUE(model_.views.empty());
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[dbg] unknown command: bogus:1\n");
    EXPECT_EQ(model_.views, std::vector<int>{3});
    EXPECT_EQ(model_.commands, std::vector<std::string>{"tab=3"});
    EXPECT_STREQ(launcher_debug_take_dump(), "frame one");
    EXPECT_EQ(launcher_debug_take_dump(), nullptr);
}

TEST_F(LauncherScript, WaitReadyHoldsWhileAJobRuns) {
    launcher_debug_init_script("wait-ready;view:home");
    model_.busy_polls = 3;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(launcher_debug_step(nullptr, model()), 0);
        EXPECT_TRUE(model_.views.empty()) << i;
    }
    EXPECT_EQ(launcher_debug_step(nullptr, model()), 0);  // the job is done: wait-ready passes
    EXPECT_EQ(launcher_debug_step(nullptr, model()), 0);
    EXPECT_EQ(model_.views, std::vector<int>{10});
    EXPECT_EQ(launcher_debug_step(nullptr, model()), 1);
}

// "wait-play" holds the next command until PLAY can take a key press, and a
// PLAY that never becomes ready does not hang the script.
TEST_F(LauncherScript, WaitPlayHoldsUntilPlayIsReadyAndIsBounded) {
    launcher_debug_init_script("wait-play;view:home");
    model_.play_ready_after = 5;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(launcher_debug_step(nullptr, model()), 0);
        EXPECT_TRUE(model_.views.empty()) << i;
    }
    EXPECT_EQ(run(), 3);  // wait-play passes, then the view, then the end
    EXPECT_EQ(model_.views, std::vector<int>{10});

    // PLAY never ready: the wait ends only once both its frames and its
    // seconds have run out, so fast frames on a busy machine keep waiting.
    static double fake_now = 0;
    launcher_debug_set_clock_for_test([] { return fake_now; });
    launcher_debug_init_script("wait-play;view:home");
    model_ = FakeModel{};
    model_.play_ready_after = -1;
    fake_now = 0;
    EXPECT_EQ(run(5000), -1) << "frames alone do not end the wait";
    EXPECT_TRUE(model_.views.empty());
    fake_now = 119;
    EXPECT_EQ(run(10), -1);
    fake_now = 121;
    testing::internal::CaptureStderr();
    const int steps = run(10);
    const std::string err = testing::internal::GetCapturedStderr();
    launcher_debug_set_clock_for_test(nullptr);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(model_.views, std::vector<int>{10});
    EXPECT_NE(err.find("[dbg] wait-play: PLAY is not ready after"), std::string::npos) << err;

    // Seconds alone do not end it either: a slow machine still gets its frames.
    launcher_debug_set_clock_for_test([] { return fake_now += 1000; });
    launcher_debug_init_script("wait-play;view:home");
    model_ = FakeModel{};
    model_.play_ready_after = -1;
    testing::internal::CaptureStderr();
    const int slow = run(5000);
    testing::internal::GetCapturedStderr();
    launcher_debug_set_clock_for_test(nullptr);
    EXPECT_GT(slow, 1000);
    EXPECT_LT(slow, 5000);
}

TEST_F(LauncherScript, PadEventsOnlyForValidArguments) {
    launcher_debug_init_script("padaxis:6,100;padaxis:1,40000;padaxis:1,-32768;padbutton:32;padbutton:31");
    EXPECT_EQ(run(), 6);
    EXPECT_EQ(pending_events(SDL_CONTROLLERAXISMOTION), 1);
    EXPECT_EQ(pending_events(SDL_CONTROLLERBUTTONDOWN), 1);
    EXPECT_EQ(pending_events(SDL_CONTROLLERBUTTONUP), 1);
    SDL_Event e;
    ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERAXISMOTION), 1);
    EXPECT_EQ(e.caxis.which, 42);
    EXPECT_EQ(e.caxis.axis, 1);
    EXPECT_EQ(e.caxis.value, -32768);

    // Keys and text: unknown keys push nothing; a long text is split.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const std::string text(40, 'x');
    model_.exit_request = 0;
    launcher_debug_init_script(("key:escape;keydown:nosuchkey;text:" + text).c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 5) << "the key's release takes a step of its own";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[dbg] unknown key: nosuchkey\n");
    EXPECT_EQ(pending_events(SDL_KEYDOWN), 1);
    EXPECT_EQ(pending_events(SDL_KEYUP), 1);
    std::string got;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) got += e.text.text;
    EXPECT_EQ(got, text);
}

// A number past an int's range is read at the range's end, never as its low
// bits: 4294967297 is 1 once wrapped, a valid axis, slot or button.
TEST_F(LauncherScript, NumbersPastAnIntAreNotTakenAsTheirLowBits) {
    const struct {
        const char* script;
        int axis_events, clicks;
    } cases[] = {
        {"padaxis:4294967297,100", 0, 0},
        {"padaxis:1,4294967296", 0, 0},
        {"padaxis:1,100", 1, 0},
        {"click:7,9,4294967297", 0, 0},
        {"click:7,9,-4294967295", 0, 0},
        {"click:7,9,2", 0, 1},
        {"click:7,9", 0, 1},
    };
    for (const auto& c : cases) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        model_.exit_request = 0;
        launcher_debug_init_script(c.script);
        EXPECT_GT(run(), 0) << c.script;
        EXPECT_EQ(pending_events(SDL_CONTROLLERAXISMOTION), c.axis_events) << c.script;
        EXPECT_EQ(pending_events(SDL_MOUSEBUTTONDOWN), c.clicks) << c.script;
    }
}

// A virtual pad's button, axis or slot past an int's range names no pad
// input: wrapped, 4294967296 would be slot 0 and 4294967297 button 1.
TEST_F(LauncherScript, AVirtualPadNumberPastAnIntNamesNothing) {
    launcher_debug_init_script(
        "vpad:add;vpad:btn:2,1,4294967296;vpad:btn:4294967297,1;vpad:axis:4294967296,-20000;vpad:axis:0,-20000,4294967296");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 6);
    LauncherPad pads[LAUNCHER_MAX_PADS];
    ASSERT_EQ(launcher_input_poll(pads, LAUNCHER_MAX_PADS, false), 1);
    testing::internal::GetCapturedStderr();
    SDL_GameControllerUpdate();
    EXPECT_EQ(launcher_input_gamepad_button_mask(pads[0].instance_id), 0u);
    EXPECT_EQ(launcher_input_gamepad_axis(pads[0].instance_id, 0), 0);
    EXPECT_TRUE(launcher_input_gamepad_at_rest(pads[0].instance_id));
}

// A "key:" presses in one step and releases in the next, so the frame in
// between sees the key held; the same key twice gives two presses.
TEST_F(LauncherScript, KeyReleasesOneStepAfterItsPress) {
    launcher_debug_init_script("key:a;key:a");
    const struct {
        int result, downs, ups;
    } steps[] = {{0, 1, 0}, {0, 1, 1}, {0, 2, 1}, {0, 2, 2}, {1, 2, 2}};
    int downs = 0, ups = 0;
    for (const auto& want : steps) {
        EXPECT_EQ(launcher_debug_step(nullptr, model()), want.result);
        SDL_Event e;
        SDL_PumpEvents();
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) == 1) {
            EXPECT_EQ(e.key.keysym.sym, SDLK_a);
            (e.type == SDL_KEYDOWN ? downs : ups) += 1;
        }
        EXPECT_EQ(downs, want.downs);
        EXPECT_EQ(ups, want.ups);
    }
}

TEST_F(LauncherScript, ThreeVirtualPadsAttachTwo) {
    launcher_debug_init_script("vpad:add;vpad:add:Second Pad;vpad:add;vpad:btn:0,1,1;vpad:axis:0,-20000");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 6);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[dbg] vpad 0 attached"), std::string::npos) << log;
    EXPECT_NE(log.find("[dbg] vpad 1 attached"), std::string::npos) << log;
    EXPECT_EQ(log.find("vpad 2"), std::string::npos) << log;
    EXPECT_EQ(SDL_NumJoysticks(), 2);

    LauncherPad pads[LAUNCHER_MAX_PADS];
    testing::internal::CaptureStderr();
    ASSERT_EQ(launcher_input_poll(pads, LAUNCHER_MAX_PADS, false), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[launcher] gamepad opened: id="), std::string::npos);
    EXPECT_STREQ(pads[0].name, "Virtual Test Pad");
    EXPECT_STREQ(pads[1].name, "Second Pad");
    SDL_GameControllerUpdate();
    EXPECT_EQ(launcher_input_gamepad_button_mask(pads[0].instance_id), 0u);
    EXPECT_EQ(launcher_input_gamepad_button_mask(pads[1].instance_id), 1u);
    EXPECT_FALSE(launcher_input_gamepad_at_rest(pads[1].instance_id));
    EXPECT_FALSE(launcher_input_gamepad_at_rest(pads[0].instance_id));  // axis 0 at -20000
    EXPECT_EQ(launcher_input_gamepad_axis(pads[0].instance_id, 0), -20000);
    EXPECT_EQ(launcher_input_gamepad_axis(pads[0].instance_id, 6), 0);
    EXPECT_TRUE(launcher_input_gamepad_at_rest(0xFFFFFFFFu));
    EXPECT_EQ(launcher_input_gamepad_label_style(0xFFFFFFFFu), 0);
    EXPECT_EQ(launcher_input_poll(nullptr, 4, false), 0);
    EXPECT_EQ(launcher_input_poll(pads, 0, false), 0);

    // A pad unplugged between two polls has its slot closed.
    const uint32_t gone = pads[0].instance_id;
    model_.exit_request = 0;
    launcher_debug_init_script("vpad:del;vpad:del:7");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[dbg] vpad 0 detached\n");
    ASSERT_EQ(launcher_input_poll(pads, LAUNCHER_MAX_PADS, false), 1);
    EXPECT_STREQ(pads[0].name, "Second Pad");
    EXPECT_EQ(launcher_input_gamepad_button_mask(gone), 0u);
    EXPECT_TRUE(launcher_input_gamepad_at_rest(gone));
    // A pad the poll no longer reports (past its capacity) is closed too.
    launcher_debug_init_script("vpad:add;vpad:btn:3,1,0");
    model_.exit_request = 0;
    EXPECT_EQ(run(), 3);
    testing::internal::CaptureStderr();
    ASSERT_EQ(launcher_input_poll(pads, LAUNCHER_MAX_PADS, false), 2);
    testing::internal::GetCapturedStderr();
    const uint32_t second = pads[1].instance_id;
    EXPECT_EQ(launcher_input_gamepad_button_mask(pads[0].instance_id), 1u);
    EXPECT_EQ(launcher_input_gamepad_button_mask(second), 8u);
    EXPECT_EQ(launcher_input_poll(pads, 1, false), 1);
    EXPECT_EQ(launcher_input_gamepad_button_mask(second), 0u);
}

}  // namespace
