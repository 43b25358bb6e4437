#pragma once
#include <span>

#include "pages/contract/PageLayout.h"
#include "pages/plant/CEnvironmentPage.h"

namespace kelvora::environment_layout {

// A control the presenter leaves alone but the template captions and the
// language relabels.
struct Caption {
    ControlId id;
    const char* text;
    const char* key = "";  // language key; empty: keeps its caption
};

// What the two environment templates add to their rows: labels, headings
// (one set above each half of the sensors), notes and titles.
struct Extras {
    int widthDlu, heightDlu;
    Caption modeLabel, countLabel, functionLabel;
    Caption commonRtuLabel;  // id 0 where every row has its own RTU address
    Caption configTitle, valuesTitle;
    std::span<const Caption> firstHeadings, secondHeadings;
    std::span<const Caption> notes;
};

// The settings (mode, common RTU address, register count, read function
// code), the six sensors in two halves with the notes, Set and Cancel, then
// the live values and Read, one under the other.
PageLayout Build(const EnvironmentTemplate& t, const Extras& extras);

}  // namespace kelvora::environment_layout
