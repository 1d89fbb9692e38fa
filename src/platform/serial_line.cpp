#include "platform/remote_link.h"
#include <stdexcept>
namespace zaq {
std::unique_ptr<RemoteLink> makeRemoteLink(const std::string&) { throw std::logic_error("not built yet"); }
}  // namespace zaq
