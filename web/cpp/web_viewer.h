#pragma once

#include <string_view>

namespace zelmor {

// The web page's viewer as built from web/: one minified script and its style sheet.
std::string_view WebViewerScript();
std::string_view WebViewerStyle();

}  // namespace zelmor
