// The hash a Content-Security-Policy names an inline script or style by:
// SHA-256 of its bytes, in base64.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// "'sha256-...'" for `bytes`, as a policy's source list takes it.
std::string PolicyHash(std::string_view bytes);

}  // namespace tools
