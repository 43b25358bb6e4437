#pragma once
#include <string>
#include <utility>

namespace kelvora {

// The logger's factory address; the pages' advice to put the PC on
// 192.168.1.X (or .100) fits it alone.
inline constexpr const char* kFactoryLoggerAddress = "192.168.1.200";

// The connection-failure notice (English, Chinese) for the address and port
// tried: the page's own advice for the factory address, otherwise a notice
// that names the address and port and asks to check that the PC is on that
// network.
std::pair<std::string, std::string> ConnectionFailureNotice(const std::string& address, int port,
                                                            std::pair<std::string, std::string> factoryAdvice);

}  // namespace kelvora
