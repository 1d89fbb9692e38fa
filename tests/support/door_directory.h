// A door directory of the tests' own: a new temporary directory, removed with all it
// holds when the test ends, and its files written and read whole.
#pragma once

#include <filesystem>
#include <string>

namespace zaq {

class DoorDirectory {
 public:
  DoorDirectory();
  ~DoorDirectory();
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zaq
