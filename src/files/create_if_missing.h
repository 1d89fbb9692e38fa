// Making sure a file exists (a bulletin the menu offers, the call log) without ever
// changing one that does.
#pragma once

#include <string>

namespace zaq {

// Creates the file empty when missing; never truncates or changes an existing one,
// and is safe when another process creates it at the same moment. It opens the file
// for writing as an append would, so a read-only file fails with 70; a link to a file
// is opened so too, but nothing is ever created through a link (a link to nothing
// fails as a missing file, 53).
void createIfMissing(const std::string& name);

}  // namespace zaq
