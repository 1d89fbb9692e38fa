#include "setup/text_file.h"
#include <stdexcept>
namespace zaq {
std::string lookUpFile(const std::string&) { throw std::logic_error("not built yet"); }
std::unique_ptr<TextFile> TextFile::openForReading(const std::string&) { throw std::logic_error("not built yet"); }
TextFile::~TextFile() { if (file_) std::fclose(file_); }
bool TextFile::atEnd() { throw std::logic_error("not built yet"); }
std::string TextFile::readLine() { throw std::logic_error("not built yet"); }
std::string TextFile::readItem() { throw std::logic_error("not built yet"); }
int TextFile::peek() { throw std::logic_error("not built yet"); }
int TextFile::get() { throw std::logic_error("not built yet"); }
std::string readRecord(const std::string&, long, std::size_t) { throw std::logic_error("not built yet"); }
void createIfMissing(const std::string&) { throw std::logic_error("not built yet"); }
void appendToFile(const std::string&, const std::string&) { throw std::logic_error("not built yet"); }
}  // namespace zaq
