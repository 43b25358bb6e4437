/*
 * Builds the English and Chinese texts shown when a logger connection fails, each naming the
 * address and port that were tried.
 */
#include "pages/settings/connection_notice.h"

#include "link/text_format.h"

namespace kelvora {

std::pair<std::string, std::string> ConnectionFailureNotice(const std::string& address, int port,
                                                            std::pair<std::string, std::string> factoryAdvice) {
    // For the factory address, the caller's own advice pair is returned as it is, and the port
    // plays no part.
    if (address == kFactoryLoggerAddress) return factoryAdvice;
    return {FormatText("DataLogger connection failure! No answer from %s port %d. Please check that the computer is "
                       "on the network of that address, or click 'Scan' to search.",
                       address.c_str(), port),
            FormatText("连接DataLogger失败！%s 端口 %d 无应答。请确认电脑与该地址在同一网络中，"
                       "或点击“扫描”进行自动搜索。",
                       address.c_str(), port)};
}

}  // namespace kelvora
