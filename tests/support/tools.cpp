#include "support/tools.h"

#include "platform/process.h"

namespace Tamarind::test {

bool have_tool(const std::string& name) { return !platform::find_program(name).empty(); }

bool run_tool(const std::vector<std::string>& argv) { return platform::run_process(argv).succeeded(); }

}  // namespace Tamarind::test
