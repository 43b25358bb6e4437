// The GPRS page's requests: the APN settings (53) and the signal check (54)
// with its decoder.
#include "link/requests_gprs.h"

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "platform/codepage.h"

namespace kelvora {

namespace {

// Two bytes that open each of the three texts in the APN request.
constexpr uint8_t kTextMarker[] = {0xAA, 0x55};

// Reads one level byte at body offset 3 without a header check. 41 is stored as 21 and every other
// byte as it is, only after Ok().
int DecodeSignalIntensity(TarnDataLog& session, BodyReader& body) {
    if (!body.HasPayload(1)) return -1;
    const uint8_t reported = body.U8(3);
    if (!body.Ok()) return -1;
    const int level = reported == gprs::kReportedLevel41 ? gprs::kStoredLevelFor41 : reported;
    session.Store<GprsData>().Update([level](GprsData& d) { d.signalLevel = level; });
    return 0;
}

}  // namespace

std::optional<std::string> ApnWireText(const std::string& text) {
    std::optional<std::string> wire = platform::Utf8ToLocale(text);
    if (!wire || wire->size() > gprs::kMaxTextBytes) return std::nullopt;
    return wire;
}

Bytes BuildSetApnConfig(const std::string& apn, const std::string& user, const std::string& password) {
    Bytes payload;
    // The length byte is the size cast to uint8_t, so each text must already be at most 255 bytes,
    // as ApnWireText ensures. apn "abc", an empty user and password "xy" give AA 55 03 a b c AA 55
    // 00 AA 55 02 x y.
    for (const std::string* text : {&apn, &user, &password}) {
        payload.insert(payload.end(), std::begin(kTextMarker), std::end(kTextMarker));
        payload.push_back(static_cast<uint8_t>(text->size()));
        payload.insert(payload.end(), text->begin(), text->end());
    }
    return BuildRequest(fn::kSetApn, payload);
}

Bytes BuildGetSignalIntensity() { return BuildRequest(fn::kGetSignalIntensity); }

int SetApnConfig(TarnDataLog& session) {
    const CoreData core = session.Core();
    std::optional<std::string> wire[3];
    // All three texts are converted before anything is sent, so one refused text sends nothing.
    for (int i = 0; i < 3; ++i) {
        wire[i] = ApnWireText(core.apnTexts[i]);
        if (!wire[i]) return -1;
    }
    return session.SendCommand(BuildSetApnConfig(*wire[0], *wire[1], *wire[2]));
}

int GetSignalIntensity(TarnDataLog& session) { return session.QueryCommand(BuildGetSignalIntensity()); }

void RegisterGprsDecoders(DecoderTable& table) { table.Register(fn::kGetSignalIntensity, DecodeSignalIntensity); }

}  // namespace kelvora
