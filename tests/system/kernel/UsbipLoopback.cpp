// Joins the USB/IP virtual device controller (usbip-vudc, the gadget side) and the virtual host
// controller (vhci-hcd) inside one machine, without usbipd: both ends of one loopback TCP
// connection are handed to the two drivers, which keep their own references to the sockets.
//
//   corvane-usbip-loopback [VUDC_SYSFS_DIR] [VHCI_SYSFS_DIR] [PORT]
// The attached device appears on root-hub port PORT (default 0) of the virtual host controller,
// at high speed. Detaching it (the camera unplugged) is `echo PORT > VHCI_SYSFS_DIR/detach`.

#include "foundation/UniqueFd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
bool writeText(const std::string& path, const std::string& text)
{
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.isValid() || ::write(fd.get(), text.data(), text.size()) != ssize_t(text.size())) {
        std::fprintf(stderr, "usbip-loopback: writing \"%s\" to %s: %s\n", text.c_str(), path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string vudc = argc > 1 ? argv[1] : "/sys/devices/platform/usbip-vudc.0";
    const std::string vhci = argc > 2 ? argv[2] : "/sys/devices/platform/vhci_hcd.0";
    const unsigned port = argc > 3 ? unsigned(std::strtoul(argv[3], nullptr, 10)) : 0u;

    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (!listener.isValid() || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) < 0
        || ::listen(listener.get(), 1) < 0
        || ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) < 0) {
        std::perror("usbip-loopback: listen");
        return 1;
    }
    UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!client.isValid() || ::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        std::perror("usbip-loopback: connect");
        return 1;
    }
    UniqueFd server(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!server.isValid()) {
        std::perror("usbip-loopback: accept");
        return 1;
    }

    // The device side takes the accepted end; the host side the connecting end, as an attach of
    // the root-hub port with bus 1 device 2 + port (devid = bus << 16 | device) at high speed (3).
    if (!writeText(vudc + "/usbip_sockfd", std::to_string(server.get())))
        return 1;
    const unsigned devid = (1u << 16) | (2u + port);
    if (!writeText(vhci + "/attach", std::to_string(port) + " " + std::to_string(client.get()) + " " + std::to_string(devid) + " 3"))
        return 1;
    std::printf("usbip-loopback: attached\n");
    return 0;
}
