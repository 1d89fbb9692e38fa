// DOS-style look-up of a file's name: a BBS written for DOS names DOOR.SYS where Linux
// has door.sys.
#pragma once

#include <string>

namespace zaq {

// The name itself when it exists; else the unique case-insensitive match of its last
// part in its directory (absolute or relative, the directories taken as written);
// else the name itself (so a file the door creates gets the name as written).
std::string lookUpFile(const std::string& name);

}  // namespace zaq
