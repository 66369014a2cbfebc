// A GPU test on a machine in its start-up state, for tests that go through
// the bus or the device scheduler.
#pragma once

#include "gpu_test_support.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/gpu/gpu_state.h"

namespace Tamarind::gputest {

class GpuMachineTest : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        reset_gpu();
    }
    void TearDown() override {
        gpu_reset_state(1);
        MachineCoreTest::TearDown();
    }
};

}  // namespace Tamarind::gputest
