#pragma once

// The interface's compiled-in resources (layouts, values, images under ":/"). A static library's
// resources reach the program only when something names them, so every program and test that links the
// toolkit calls this once, on the UI thread, after the QApplication exists and before a window is made.
void initUiResources();
