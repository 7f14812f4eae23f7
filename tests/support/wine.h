#pragma once

namespace qv::test {

// Whether the test program runs under Wine rather than on Windows; false elsewhere. Wine lacks some of
// what Windows has (it cannot make directory links, for one), and tests skip just those cases there,
// saying why. Any thread may call.
bool runningUnderWine();

// The ANSI code page Windows reads narrow text in; 0 on other systems. Any thread may call.
unsigned ansiCodePage();

} // namespace qv::test
