#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// How pages reach each other: the window messages 1224-1229 of the main
// window's pages, with names for their actions, and the table of page
// windows they are sent through. Messages are synchronous calls on the UI
// thread.
namespace kelvora {

// A page that other pages reach with the messages 1224-1229.
class PageWindow {
public:
    virtual ~PageWindow() = default;
    virtual long OnPageMessage(int message, uintptr_t wParam, intptr_t lParam) = 0;
    // A restore wrote these groups of the commissioning record (the names of
    // record/groups.cpp) to the logger: a page that shows one of them reads
    // it again, so that it shows what the logger now has.
    virtual void OnGroupsRestored(const std::vector<std::string>& /*groups*/) {}
};

// Where a page window is registered; the page catalogue gives each hosted
// page its slot.
enum class PageSlot {
    Lan,
    Power,
    Environment,
    EnvironmentSingle,  // the environment page with one RTU address for all sensors
    Protocol,
    InverterAddress,
    RemoteControl,
    MeterConfig,
    ModbusHost,
    MainWindow,
    Gprs,
};

// Messages between windows (user-message base 0x400 + 200 ...).
constexpr int kMsgPowerToLan = 1224;
constexpr int kMsgLanToPower = 1225;
constexpr int kMsgLanToEnvironment = 1228;
constexpr int kMsgEnvironmentToMain = 1229;

// 1224: the power settings page tells the LAN page it switches compensation.
enum class PowerToLan : uintptr_t { SwitchingOn = 0, SwitchingOff = 1 };
// 1225: the LAN page drives the power page's compensation controls; the
// argument is 1 (on, enabled) or 0.
enum class LanToPower : uintptr_t { SetSwitch = 0, EnableGroup = 1, EnableSwitch = 3 };
// 1228: the LAN page tells the environment pages about the connection (1 up, 0 down).
// 1229: an environment page's mode box asks the main window for the variant
// its navigation button shows (the entry chosen).
enum class EnvironmentVariant : uintptr_t { OneAddress = 0, PerSensor = 1 };

// The registered page windows, by slot. A page is registered by whoever
// hosts it (the main window, from the page catalogue) and leaves the table
// when it is destroyed.
class PageWindows {
public:
    void Register(PageSlot slot, PageWindow* window);
    // Takes the window out of every slot that holds it.
    void Unregister(const PageWindow* window);
    PageWindow* Find(PageSlot slot) const;
    // Synchronous call on the registered window; 0 when none is registered.
    long Send(PageSlot slot, int message, uintptr_t wParam = 0, intptr_t lParam = 0) const;

    // --- the typed senders
    long TellLan(PowerToLan notice) const { return Send(PageSlot::Lan, kMsgPowerToLan, Raw(notice)); }
    long TellPower(LanToPower action, bool on) const {
        return Send(PageSlot::Power, kMsgLanToPower, Raw(action), on ? 1 : 0);
    }
    // Both environment variants: either may be the one on screen.
    long TellEnvironment(bool connected) const {
        Send(PageSlot::EnvironmentSingle, kMsgLanToEnvironment, connected ? 1 : 0);
        return Send(PageSlot::Environment, kMsgLanToEnvironment, connected ? 1 : 0);
    }
    long TellMainWindow(EnvironmentVariant variant) const {
        return Send(PageSlot::MainWindow, kMsgEnvironmentToMain, Raw(variant));
    }
    // Every registered window, once each, in slot order.
    void TellGroupsRestored(const std::vector<std::string>& groups) const;

private:
    template <class E>
    static uintptr_t Raw(E e) {
        return static_cast<uintptr_t>(e);
    }
    std::map<PageSlot, PageWindow*> windows_;
};

}  // namespace kelvora
