// Vistrel - picture viewer and organiser.
#pragma once

#include <string>

namespace vistrel {

// The file type text shown in the viewer's title for an extension (with its dot, any case).
std::string DescribeFileType(const std::string& extension);

}  // namespace vistrel
