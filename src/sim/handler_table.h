#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "sim/core_state.h"
#include "sim/sim_frame.h"
#include "sim/sim_model.h"

// Adding a page's logger functions:
//   1. src/sim/handlers_<page>.cpp holds the page's state struct (its member
//      initialisers are the logger's factory settings; put it in a
//      handlers_<page>.h if tests need to read or set it) and its handlers:
//        void SetPtRatio(HandlerContext& ctx) {
//            PayloadReader in(ctx.Payload());
//            const uint32_t ratio = in.U32();
//            if (!in.ok() || in.remaining() != 0) return ctx.ReplyNak();
//            ctx.State<LanState>().ptRatio = ratio;
//            ctx.ReplyAck();
//        }
//      and `void Register<Page>Handlers(HandlerTable& table)` adding each code,
//      with the versions that answer it when not all do.
//   2. One line KELVORA_SIM_PAGE(<Page>) in handler_pages.inc.
// Tests reach a page's state with LoggerSimulator::WithState<LanState>(...).
namespace kelvora::sim {

// Logger versions that answer a function code.
class VersionSet {
public:
    static VersionSet All() { return VersionSet(false, {}); }
    static VersionSet Only(std::vector<int> versions) { return VersionSet(true, std::move(versions)); }
    static VersionSet AllBut(std::vector<int> versions) { return VersionSet(false, std::move(versions)); }
    bool Contains(int version) const;

private:
    VersionSet(bool listedOnly, std::vector<int> versions) : listedOnly_(listedOnly), versions_(std::move(versions)) {}
    bool listedOnly_;
    std::vector<int> versions_;
};

// One request as a handler sees it, and the answer it builds. Handlers run on
// the simulator's thread with the model locked, so they may read and change
// any state struct freely but must not block.
class HandlerContext {
public:
    HandlerContext(uint8_t function, const Bytes& payload, SimModel& model)
        : function_(function), payload_(payload), model_(model) {}

    uint8_t Function() const { return function_; }
    const Bytes& Payload() const { return payload_; }
    template <class T>
    T& State() {
        return model_.State<T>();
    }
    CoreState& Core() { return model_.State<CoreState>(); }
    int Version() { return Core().version; }

    // Answers; the last call wins. Without any call the request is answered
    // with ACK.
    void ReplyPayload(const Bytes& payload);  // a frame of the request's function code
    void ReplyFrame(Bytes frame);             // exact bytes, for odd answers
    void ReplyAck() { ReplyPayload(Bytes{kAck}); }
    void ReplyNak() { ReplyFrame(RefusalFrame(function_)); }
    void ReplyStatus(uint8_t status) { ReplyPayload(Bytes{status}); }
    void NoReply() {
        reply_.reset();
        replied_ = true;
    }
    // After the answer the logger drops the connection and accepts again, as
    // a real one does after a protocol change.
    void CloseAfterReply() { closeAfterReply_ = true; }
    // After the answer the logger restarts: it drops the connection and
    // refuses new ones for the simulator's restart delay.
    void RestartAfterReply() { restartAfterReply_ = true; }

    // For the dispatcher.
    const std::optional<Bytes>& reply() const { return reply_; }
    bool replied() const { return replied_; }
    bool closeAfterReply() const { return closeAfterReply_; }
    bool restartAfterReply() const { return restartAfterReply_; }

private:
    uint8_t function_;
    const Bytes& payload_;
    SimModel& model_;
    std::optional<Bytes> reply_;
    bool replied_ = false;
    bool closeAfterReply_ = false;
    bool restartAfterReply_ = false;
};

using Handler = std::function<void(HandlerContext&)>;

struct HandlerEntry {
    Handler handler;
    VersionSet versions = VersionSet::All();
};

// Handlers keyed by function code. Each page registers its codes in its own
// handlers_<page>.cpp; one code belongs to one handler.
class HandlerTable {
public:
    // A second registration of a code replaces nothing and is kept in
    // Duplicates(), which the table test checks is empty.
    void Add(uint8_t function, Handler handler, VersionSet versions = VersionSet::All());
    // Replaces (or adds) the handler of a code, for tests that need an odd answer.
    void Replace(uint8_t function, Handler handler, VersionSet versions = VersionSet::All());
    // The entry when `version` answers `function`, null otherwise.
    const HandlerEntry* Find(uint8_t function, int version) const;
    std::vector<uint8_t> Codes() const;
    const std::vector<uint8_t>& Duplicates() const { return duplicates_; }

private:
    std::array<std::optional<HandlerEntry>, 256> entries_;
    std::vector<uint8_t> duplicates_;
};

// Every page's handlers (handler_pages.inc lists the pages).
HandlerTable BuildHandlerTable();

}  // namespace kelvora::sim
