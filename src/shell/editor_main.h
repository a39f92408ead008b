#pragma once

namespace zelmor {

// The editor: hands the file argument to an editor already running for this executable name
// and user (and ends), or opens the main window and runs until it closes. Returns the exit
// status.
int RunEditor(int argc, char** argv);

// A batch call (see batch/batch.h) with this process's folders and locale and the toolkit's
// picture readers; no window toolkit object is made and no display is needed. Returns the exit
// status.
int RunBatchCall(int argc, char** argv);

}  // namespace zelmor
