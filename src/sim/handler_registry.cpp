/*
 * Declares each page's Register function listed in handler_pages.inc, then fills one table by
 * calling them in the listed order.
 */
#include "sim/handler_table.h"

namespace kelvora::sim {

#define KELVORA_SIM_PAGE(name) void Register##name##Handlers(HandlerTable& table);
#include "sim/handler_pages.inc"
#undef KELVORA_SIM_PAGE

HandlerTable BuildHandlerTable() {
    HandlerTable table;
#define KELVORA_SIM_PAGE(name) Register##name##Handlers(table);
#include "sim/handler_pages.inc"
#undef KELVORA_SIM_PAGE
    return table;
}

}  // namespace kelvora::sim
