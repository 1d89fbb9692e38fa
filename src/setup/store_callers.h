// The sysop's side of the callers' news marks: zaqreader --callers lists the callers
// the news store knows, and --forget-caller NAME removes one caller's marks and record.
#pragma once

#include <cstdio>
#include <string>

namespace zaq {

// Each returns the exit status: 0 done, 1 when there is no store, it cannot be used,
// or (forgetting) it knows no caller of that name.
int listCallers(std::FILE* out, std::FILE* err);
int forgetCallerNamed(const std::string& name, std::FILE* out, std::FILE* err);

}  // namespace zaq
