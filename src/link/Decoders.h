#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "link/BodyReader.h"

namespace kelvora {

class TarnDataLog;

// Turns one checked response body into session state: 0, or -1 when malformed.
using Decoder = int (*)(TarnDataLog& session, BodyReader& body);

// Decoders keyed by function code. Each page's request file registers its own.
class DecoderTable {
public:
    // false when the code already has a decoder (the table stays unchanged).
    bool Register(uint8_t function, Decoder decoder);
    Decoder Find(uint8_t function) const;
    const std::map<uint8_t, Decoder>& Entries() const { return decoders_; }
    // Codes registered twice (the second registration was refused).
    const std::vector<uint8_t>& Collisions() const { return collisions_; }

private:
    std::map<uint8_t, Decoder> decoders_;
    std::vector<uint8_t> collisions_;
};

// The table of every decoder the program knows.
const DecoderTable& AllDecoders();
// Builds that table afresh (the consistency test looks at its collisions).
DecoderTable BuildDecoderTable();

// Registration functions, one per request file.
void RegisterSessionDecoders(DecoderTable& table);
void RegisterLanDecoders(DecoderTable& table);      // requests_lan.cpp
void RegisterPowerDecoders(DecoderTable& table);    // requests_power.cpp
void RegisterModbusDecoders(DecoderTable& table);   // requests_modbus.cpp
void RegisterAddressDecoders(DecoderTable& table);  // requests_address.cpp

// requests_protocol.cpp, requests_remote.cpp, requests_gprs.cpp
void RegisterProtocolDecoders(DecoderTable& table);
void RegisterRemoteDecoders(DecoderTable& table);
void RegisterGprsDecoders(DecoderTable& table);

// requests_meter.cpp, requests_environment.cpp
void RegisterMeterDecoders(DecoderTable& table);
void RegisterEnvironmentDecoders(DecoderTable& table);

}  // namespace kelvora
