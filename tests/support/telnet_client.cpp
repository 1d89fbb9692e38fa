/*
 * Runs captured line bytes through a libtelnet client that supports no options and returns only
 * the text its data events deliver.
 */
#include "support/telnet_client.h"

// libtelnet.h uses size_t without including its header.
#include <libtelnet.h>

#include <cstddef>
#include <stdexcept>

namespace zaq::test {

std::string decodedByTelnetClient(const std::string& wire) {
  static const telnet_telopt_t noOptions[] = {{-1, 0, 0}};
  std::string shown;
  telnet_t* client = telnet_init(
      noOptions,
      [](telnet_t*, telnet_event_t* event, void* data) {
        // One telnet_recv() may deliver the data in several events, so each is appended; other
        // events are dropped.
        if (event->type == TELNET_EV_DATA)
          static_cast<std::string*>(data)->append(event->data.buffer, event->data.size);
      },
      0, &shown);
  if (!client) throw std::runtime_error("libtelnet made no client");
  telnet_recv(client, wire.data(), wire.size());
  telnet_free(client);
  return shown;
}

}  // namespace zaq::test
