/*
 * Fixed event pairs, English then Chinese, for the settings writes that a restore repeats, so a
 * restored setting logs the same words as one written from its page. Each constant holds its
 * success pair first and its failure pair second. The texts are kept exactly as the pages log
 * them, punctuation included, so the event list reads the same whichever way a setting was
 * written.
 */
#pragma once
#include "record/write_result.h"

// The event pairs of the pages' writes that a restore repeats, so that the
// event list reads the same whichever way a setting was written.
namespace kelvora::page_events {

inline constexpr WriteEvents kSetIp{{"Set IP Successfully!", "设置IP成功!"}, {"Set IP unsuccessfully!", "设置IP失败!"}};
// Opening and closing DHCP log different pairs, one constant for each direction.
inline constexpr WriteEvents kOpenDhcp{{"Open DHCP Successfully!", "打开DHCP成功!"},
                                       {"Open DHCP unsuccessfully!", "打开DHCP失败!"}};
inline constexpr WriteEvents kCloseDhcp{{"Close DHCP Successfully!", "关闭DHCP成功!"},
                                        {"Close DHCP unsuccessfully!", "关闭DHCP失败!"}};
inline constexpr WriteEvents kSetScb{{"Set PLC parameters Successfully!", "设置PLC参数成功!"},
                                     {"Set PLC parameters unsuccessfully!", "设置PLC参数失败!"}};
inline constexpr WriteEvents kInverterProtocol{{"Set Inverter Protocol Successfully!", "设置Inverter协议成功"},
                                               {"Set Inverter Protocol unsuccessfully!", "设置Inverter协议失败!"}};
inline constexpr WriteEvents kModbusProtocol{{"Set Modbus Protocol Successfully!", "设置Modbus协议成功。"},
                                             {"Set Modbus Protocol unsuccessfully!", "设置Modbus协议失败!"}};
inline constexpr WriteEvents kSetOvgr{{"Set OVGR Successfully!", "设置OVGR成功!"},
                                      {"Set OVGR unsuccessfully!", "设置OVGR失败!"}};
inline constexpr WriteEvents kSetRpr{{"Set RPR Successfully!", "设置RPR成功!"},
                                     {"Set RPR unsuccessfully!", "设置RPR失败!"}};
// kSetAcquisition carries this same text, so the event list cannot tell these two writes apart.
inline constexpr WriteEvents kSetProtocol{{"Set Successfully!", "设置成功!"}, {"Set unsuccessfully!", "设置失败!"}};
inline constexpr WriteEvents kSetMeter{{"Set Meter Config Successfully!", "设置电表配置成功!"},
                                       {"Set Meter Config unsuccessfully!", "设置电表配置失败!"}};
inline constexpr WriteEvents kSetAcquisition{{"Set Successfully!", "设置成功!"}, {"Set unsuccessfully!", "设置失败!"}};
inline constexpr WriteEvents kConfigureAddresses{{" Successfully!", "成功!"}, {"Unsuccessfully!", "失败!"}};

}  // namespace kelvora::page_events
