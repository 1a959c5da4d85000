// Every test process runs with HOME and the XDG folders in a fresh temporary folder,
// so no test can touch the user's real settings or mail.
#pragma once

#include <string>

namespace kesrow::test {

// The temporary root made for this test process (HOME points here).
const std::string& TestRoot();
// A new empty folder under the test root, for one test.
std::string MakeTempDir(const std::string& stem = "t");

}  // namespace kesrow::test
