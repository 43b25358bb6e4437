#pragma once
#include <QString>

class QApplication;

namespace kelvora::Skin {

// Loads the skin "Le5" with its settings "NormalBlue.INI" from
// <programDirectory>/Styles/Le5: the INI names the style sheet and its
// colours, the style sheet (with @Name colour references) is applied to the
// whole application. False when the files are missing or unreadable: the
// program then keeps the system look.
bool Load(QApplication& app, const QString& programDirectory);

inline constexpr const char* kSkinFolder = "Le5";
inline constexpr const char* kSkinSettings = "NormalBlue.INI";

}  // namespace kelvora::Skin
