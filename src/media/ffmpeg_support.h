#pragma once

#include <string>

// Small helpers over the FFmpeg libraries, for this folder only.
namespace zelmor::media_detail {

// The library's text for an error code ("No space left on device", ...).
std::string AvErrorText(int code);

// The libraries print nothing of their own: every failure reaches the user as our message.
void QuietLibraryLogs();

}  // namespace zelmor::media_detail
