/*
 * Finds the hardware address of an IPv4 neighbour by reading the kernel's ARP table as text and
 * scanning it for a complete entry of that address. NudgeNeighbour sends one UDP byte to the
 * address, which gives the kernel cause to resolve it, so a later lookup can find the entry.
 * Failures come back as errno values in *error, with ENXIO when no entry matches.
 */
#include "platform/neighbour.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/net_interfaces.h"

namespace kelvora::platform {
namespace {

constexpr unsigned kEntryComplete = 0x2;  // ATF_COM
constexpr uint16_t kDiscardPort = 9;

// Reads in 8 KiB chunks until read returns 0, retrying on EINTR; on failure *error holds errno and
// the descriptor is closed.
bool ReadWholeFile(const std::string& path, std::string* text, int* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    char buffer[8192];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = errno;
            close(fd);
            return false;
        }
        if (n == 0) break;
        text->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

}  // namespace

bool FindMacInArpTable(const std::string& table, uint32_t networkAddress, uint8_t mac[6]) {
    std::istringstream in(table);
    std::string line;
    std::getline(in, line);  // column headers
    while (std::getline(in, line)) {
        // IP address  HW type  Flags  HW address  Mask  Device
        char ip[64] = {}, hwAddress[64] = {};
        unsigned hwType = 0, flags = 0;
        // A line with fewer than four leading fields is skipped; %63s keeps each token within its
        // 64-byte buffer.
        if (sscanf(line.c_str(), "%63s %x %x %63s", ip, &hwType, &flags, hwAddress) != 4) continue;
        in_addr a{};
        if (inet_pton(AF_INET, ip, &a) != 1 || a.s_addr != networkAddress) continue;
        // An entry without the complete flag holds no usable address yet, so it is passed over.
        if (!(flags & kEntryComplete)) continue;
        unsigned b[6];
        char tail = 0;
        // The trailing %c makes a token with extra characters match 7 fields, so only six hex
        // pairs alone, as in "aa:bb:cc:dd:ee:ff", give 6.
        if (sscanf(hwAddress, "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6)
            continue;
        for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(b[i]);
        return true;
    }
    return false;
}

// 0 with mac filled; -1 with the read's errno, or ENXIO when no complete entry matches.
int LookupNeighbourMac(uint32_t networkAddress, uint8_t mac[6], int* error) {
    int dummy = 0;
    if (!error) error = &dummy;
    std::string table;
    if (!ReadWholeFile(ThreadNetFile("arp"), &table, error)) return -1;
    if (!FindMacInArpTable(table, networkAddress, mac)) {
        *error = ENXIO;
        return -1;
    }
    return 0;
}

int NudgeNeighbour(uint32_t networkAddress, int* error) {
    int dummy = 0;
    if (!error) error = &dummy;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kDiscardPort);
    to.sin_addr.s_addr = networkAddress;
    const char payload = 0;
    ssize_t sent;
    do {
        sent = sendto(fd, &payload, 1, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    // errno is saved before close, which could overwrite it.
    int sendError = sent < 0 ? errno : 0;
    close(fd);
    if (sendError) {
        *error = sendError;
        return -1;
    }
    return 0;
}

}  // namespace kelvora::platform
