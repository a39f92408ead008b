#include <iostream>

#include "batch/batch.h"
#include "shell/editor_main.h"

int main(int argc, char** argv) {
  // Batch calls run before any window toolkit object exists: no display is needed and the
  // single-instance server is never touched.
  if (zelmor::IsBatchCall(argc, argv)) return zelmor::RunBatchCall(argc, argv);
  if (zelmor::HasUnknownOption(argc, argv)) {
    std::cerr << zelmor::Usage();
    return 2;
  }
  return zelmor::RunEditor(argc, argv);
}
