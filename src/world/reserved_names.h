#pragma once

#include <span>
#include <string_view>

namespace zelmor {

// The names of the main window's own components. World objects share the main window as their
// owner, so none of them may bear one of these names (compared without regard to case).
std::span<const std::string_view> ReservedNames();
bool IsReservedName(std::string_view name);

}  // namespace zelmor
