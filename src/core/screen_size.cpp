#include "core/screen_size.h"

namespace zaq {

std::string screenSourceName(ScreenSource source) {
  switch (source) {
    case ScreenSource::Option:
      return "--screen";
    case ScreenSource::Telnet:
      return "telnet NAWS";
    case ScreenSource::Terminal:
      return "the line's terminal";
    case ScreenSource::Environment:
      return "LINES and COLUMNS";
    case ScreenSource::DropFile:
      return "DOOR.SYS line 21";
    case ScreenSource::Default:
      return "the default";
  }
  return "";
}

std::string screenSizeText(ScreenSize size) {
  return std::to_string(size.rows) + (size.rows == 1 ? " row, " : " rows, ") +
         std::to_string(size.columns) + (size.columns == 1 ? " column" : " columns");
}

}  // namespace zaq
