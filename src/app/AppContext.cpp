/*
 * Holds the program's shared context: a process-wide pointer to it, where setting.ini lives, and
 * the language in use. SetProgramDirectory derives the settings path, one of the Prepare calls may
 * then move it to the user's copy under the config home, and SelectLanguage reads and writes the
 * language key through whichever path is current by then. So the directory must be set before
 * preparing, and preparing must come before selecting, or the language is read from and saved to
 * the wrong file. Event logging and the checksum pass straight through to EventLog and
 * kelvora::Checksum16.
 */
#include "app/AppContext.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "i18n/language.h"
#include "link/checksum/checksum.h"
#include "log/diag_log.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/process.h"

namespace kelvora {
namespace {

constexpr const char* kSettingsFileName = "setting.ini";

std::atomic<AppContext*> g_app{nullptr};

using platform::IsRegularFile;

// Settings that cannot be read back would lose every choice at the next start.
bool IsReadableAndWritable(const std::string& path) { return platform::CanReadAndWrite(path); }

}  // namespace

AppContext* theApp() { return g_app.load(); }
void SetTheApp(AppContext* context) { g_app.store(context); }

std::string DefaultConfigHome() { return platform::UserConfigDirectory(); }

AppContext::AppContext(EventLog::Clock clock) : events_(std::move(clock)) {}

void AppContext::SetProgramDirectory(const std::string& directory) {
    programDirectory_ = directory;
    while (programDirectory_.size() > 1 && programDirectory_.back() == '/') programDirectory_.pop_back();
    settingsFilePath_ = programDirectory_.empty()  ? std::string()
                        : programDirectory_ == "/" ? std::string("/") + kSettingsFileName
                                                   : programDirectory_ + "/" + kSettingsFileName;
}

void AppContext::PrepareSettingsFile(const std::string& configHome) {
    if (settingsFilePath_.empty()) return;
    const bool exists = IsRegularFile(settingsFilePath_);
    // An existing file is kept only when it can be read and written. A missing one is created with
    // Language=Chinese, and the user's copy takes over only when that write fails.
    if (exists ? IsReadableAndWritable(settingsFilePath_)
               : platform::WriteIniString(settingsFilePath_, i18n::kSettingSection, i18n::kLanguageKey, "Chinese"))
        return;
    // A read-only program directory would lose every language choice.
    (void)UseUserSettingsFile(configHome);
}

void AppContext::PrepareUserSettingsFile(const std::string& configHome) {
    if (settingsFilePath_.empty()) return;
    // With the path cleared, SelectLanguage skips its write, so a chosen language lasts until
    // exit.
    if (!UseUserSettingsFile(configHome)) settingsFilePath_.clear();
}

bool AppContext::UseUserSettingsFile(const std::string& configHome) {
    if (configHome.empty()) return false;
    const std::string userDir = configHome + "/kelvora";
    const std::string userFile = userDir + "/" + kSettingsFileName;
    // An existing user copy is used as it is. Only a missing one is seeded from the language in
    // the program's copy, or with Chinese when that names none.
    if (!IsRegularFile(userFile)) {
        std::string language = IsRegularFile(settingsFilePath_)
                                   ? platform::ReadIniString(settingsFilePath_, i18n::kSettingSection,
                                                             i18n::kLanguageKey, "", i18n::kTextBufferSize)
                                   : std::string();
        std::error_code ec;
        // A failure here is ignored; it shows up as the failed write below, which returns false
        // and leaves settingsFilePath_ unchanged.
        std::filesystem::create_directories(userDir, ec);
        if (!platform::WriteIniString(userFile, i18n::kSettingSection, i18n::kLanguageKey,
                                      language.empty() ? "Chinese" : language))
            return false;
    }
    settingsFilePath_ = userFile;
    return true;
}

void AppContext::SelectLanguage(const std::string& name) {
    currentLanguage_ = name.empty() ? platform::ReadIniString(settingsFilePath_, i18n::kSettingSection,
                                                              i18n::kLanguageKey, "English", i18n::kTextBufferSize)
                                    : name;
    i18n::LanguageFile file;
    // When no file declares the name, the previous language file stays in use, though
    // currentLanguage_ already holds the new name.
    if (i18n::FindLanguageFile(LanguageDirectory(), currentLanguage_, file)) language_ = std::move(file);
    // A failed write leaves the file as it was: the choice then lasts until exit only.
    if (!settingsFilePath_.empty() &&
        !platform::WriteIniString(settingsFilePath_, i18n::kSettingSection, i18n::kLanguageKey, currentLanguage_)) {
        // errno is saved first, because building the log line could overwrite it.
        const int error = errno;
        TARN_LOG(2, "Language %s not saved in %s: %s", currentLanguage_.c_str(), settingsFilePath_.c_str(),
                 std::strerror(error));
    }
}

std::string AppContext::LookupString(const std::string& key) const { return language_.Lookup(key); }

void AppContext::LogEvent(const std::string& english, const std::string& chinese) {
    events_.LogEvent(english, chinese);
}

void AppContext::ClearEvents() { events_.Clear(); }

void AppContext::SetEventListRefresher(std::function<void()> refresh) { refreshEventList_ = std::move(refresh); }

void AppContext::RefreshEventList() const {
    if (refreshEventList_) refreshEventList_();
}

uint16_t AppContext::Checksum16(const uint8_t* bytes, long count) const { return kelvora::Checksum16(bytes, count); }

std::string AppContext::LanguageDirectory() const {
    if (programDirectory_.empty()) return {};
    // A root program directory gives "/Language" rather than "//Language".
    return (programDirectory_ == "/" ? std::string() : programDirectory_) + "/" + i18n::kLanguageDirectory;
}

}  // namespace kelvora
