#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "i18n/language.h"
#include "log/event_log.h"

namespace kelvora {

// The one shared context of the program: where the program and its settings
// live, the language in use and its file, and the two event lists. Used on the
// user-interface thread only (Checksum16 excepted), so it holds no lock.
class AppContext {
public:
    explicit AppContext(EventLog::Clock clock = platform::NowLocal);
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // Sets programDirectory (no trailing slash) and settingsFilePath
    // "<directory>/setting.ini"; an empty directory leaves both empty.
    void SetProgramDirectory(const std::string& directory);

    // Start-up: makes sure setting.ini exists, written with Language=Chinese
    // on a first start. When it cannot be read and written beside the program
    // (a system install, a file of another user), the user's copy
    // "<configHome>/kelvora/setting.ini" is used from then on, started from
    // the language of the program's read-only copy if it names one. An empty
    // configHome keeps the file beside the program.
    void PrepareSettingsFile(const std::string& configHome);
    // Start-up of a system install: setting.ini lives in the user's copy only,
    // never beside the program (not even where it could be written, as for
    // root). Without a usable copy the language lasts until exit.
    void PrepareUserSettingsFile(const std::string& configHome);

    // An empty name takes the language from setting.ini ("English" when the
    // key is missing). Then the first language file declaring that name
    // becomes languageFilePath (kept as it was when none does), and the name is
    // written to setting.ini (the file stays untouched when it holds it
    // already). When that write fails (a full disk), the file stays as it
    // was, one diagnostic line says so, and the name holds in memory. Each
    // language file is read at most once here, and the chosen one not again
    // until the next selection.
    void SelectLanguage(const std::string& name);

    // The text of `key` in the current language file, as it was read when it
    // was selected; "Not found" when absent.
    std::string LookupString(const std::string& key) const;

    // Appends the event pair with one time; redraws nothing (RefreshEventList does).
    // Then tells every observer, in the order they were added.
    void LogEvent(const std::string& english, const std::string& chinese);
    // Sees every event pair as it is logged (the monitor marks the Sets on
    // its time axis). The id removes it again; observers run on the
    // user-interface thread and must not log events themselves.
    using EventObserver = std::function<void(const std::string& english, const std::string& chinese)>;
    int AddEventObserver(EventObserver observer);
    void RemoveEventObserver(int id);
    // Empties both event lists (Clear Log, the reconnect rule); the journal
    // keeps every event of the run.
    void ClearEvents();
    const std::vector<JournalEntry>& Journal() const { return events_.Journal(); }
    const std::vector<EventEntry>& englishEvents() const { return events_.englishEvents(); }
    const std::vector<EventEntry>& chineseEvents() const { return events_.chineseEvents(); }
    // The list the event list shows for currentLanguage.
    const std::vector<EventEntry>& CurrentEvents() const { return events_.EventsFor(currentLanguage_); }

    // The main window installs its redraw of the event list here; every page
    // calls RefreshEventList after LogEvent. Without a window it does nothing.
    void SetEventListRefresher(std::function<void()> refresh);
    void RefreshEventList() const;

    uint16_t Checksum16(const uint8_t* bytes, long count) const;

    const std::string& programDirectory() const { return programDirectory_; }
    const std::string& settingsFilePath() const { return settingsFilePath_; }
    const std::string& languageFilePath() const { return language_.path(); }
    const std::string& currentLanguage() const { return currentLanguage_; }
    // "<programDirectory>/Language", or empty without a program directory.
    std::string LanguageDirectory() const;

private:
    // Points settingsFilePath at "<configHome>/kelvora/setting.ini", creating
    // it from the language of the program's copy (Chinese when that names
    // none). False, and nothing changed, when it cannot be made.
    bool UseUserSettingsFile(const std::string& configHome);

    std::string programDirectory_;
    std::string settingsFilePath_;
    i18n::LanguageFile language_;
    std::string currentLanguage_;
    EventLog events_;
    std::function<void()> refreshEventList_;
    std::vector<std::pair<int, EventObserver>> eventObservers_;
    int nextObserverId_ = 1;
};

// The process-wide context: null before start-up creates it and after exit.
AppContext* theApp();
// Start-up installs its context here (tests install their own); null clears it.
void SetTheApp(AppContext* context);

// The user's configuration directory: $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config; empty when no home directory is known.
std::string DefaultConfigHome();

}  // namespace kelvora
