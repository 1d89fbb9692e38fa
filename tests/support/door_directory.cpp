#include "support/door_directory.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zaq {

DoorDirectory::DoorDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zaqdoor-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

DoorDirectory::~DoorDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void DoorDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

std::string DoorDirectory::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

bool DoorDirectory::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

}  // namespace zaq
