#pragma once
#include <string>

#include "pages/contract/PageMessages.h"

namespace kelvora {

class AppContext;
class TarnDataLog;
class UiDispatcher;
class ModalRunner;
class PageHost;

// What pages may ask of the main window.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    // Redraws the event list from the list of the current language.
    virtual void RefreshEventList() = 0;
    // Empties the event list and both event logs, as the "Clear Log" button does.
    virtual void ClearEventLog() = 0;
    // Reads the logger's inverter list into the status list, as its "Get" button does.
    virtual void RefreshInverterStatusList() {}
};

// Everything a presenter reaches besides its own view. The objects outlive
// every page; any pointer may be null in a test that does not need it.
struct PageContext {
    AppContext* app = nullptr;           // texts, language, event logs
    TarnDataLog* session = nullptr;      // the logger session
    ModalRunner* modals = nullptr;       // runs modal dialogs
    UiDispatcher* dispatcher = nullptr;  // hands work from other threads to the UI thread
    MainWindowLink* mainWindow = nullptr;
    PageHost* host = nullptr;  // builds the views of hosted (child) pages
    PageWindows windows{};     // the pages that messages 1224-1229 reach
};

// Logs an outcome in both languages and redraws the event list (the main
// window's, or the application's when there is no window).
void LogEventPair(PageContext& context, const std::string& english, const std::string& chinese);

}  // namespace kelvora
