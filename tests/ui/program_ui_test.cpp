// The program as a user starts it from a terminal without a desktop session.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "ui_support.h"

namespace kelvora {
namespace {

struct Outcome {
    int code = -1;
    std::string output;  // stdout and stderr
};

// Runs the built program with no display but the variables `env` names.
Outcome RunWithoutDesktop(const std::string& env) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + env + " '" +
                                test::BuildBin() + "/kelvora' --logger 127.0.0.1:1 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
    const int status = ::pclose(pipe);
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Qt alone would abort (exit 134) advising to reinstall the program.
TEST(ProgramWithoutDisplay, SaysAGraphicalSessionIsNeededAndEndsWith1) {
    for (const char* env : {"", "DISPLAY=:97", "WAYLAND_DISPLAY=kelvora-test-no-such-display"}) {
        SCOPED_TRACE(env);
        const Outcome outcome = RunWithoutDesktop(env);
        EXPECT_EQ(outcome.code, 1) << outcome.output;
        EXPECT_NE(outcome.output.find("a graphical session is needed"), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.output.find("Reinstalling"), std::string::npos) << outcome.output;
    }
}

}  // namespace
}  // namespace kelvora
