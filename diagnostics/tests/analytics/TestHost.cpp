// Marks this process as a test run, as the test harness does for every test
// executable, so the test-host switch sees it also when the executable is run
// directly rather than through ctest.
#include <cstdlib>

namespace {
const bool kMarkedAsTestRun = [] {
    setenv("XCTestConfigurationFilePath", "zorel-tests", 0);
    return true;
}();
}  // namespace
