/*
 * Builds the application's look from one skin folder. The INI gives the style sheet's file name, a
 * [Colors] table and a base style. The sheet is read as UTF-8, its @Name references are replaced
 * by the table's colours, and then the base style and the sheet are set on the application. Any
 * failure before that returns false and leaves the application untouched.
 */
#include "ui/skin/Skin.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStyleFactory>

namespace kelvora::Skin {

bool Load(QApplication& app, const QString& programDirectory) {
    const QString folder = programDirectory + QStringLiteral("/Styles/") + QString::fromLatin1(kSkinFolder);
    const QString settingsPath = folder + QStringLiteral("/") + QString::fromLatin1(kSkinSettings);
    if (!QFile::exists(settingsPath)) return false;
    QSettings settings(settingsPath, QSettings::IniFormat);
    const QString sheetName = settings.value(QStringLiteral("Skin/StyleSheet")).toString();
    // A name with a slash or backslash is refused, so the sheet is always read from the skin
    // folder itself.
    if (sheetName.isEmpty() || sheetName.contains(QLatin1Char('/')) || sheetName.contains(QLatin1Char('\\')))
        return false;
    QFile sheetFile(folder + QStringLiteral("/") + sheetName);
    if (!sheetFile.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QString sheet = QString::fromUtf8(sheetFile.readAll());

    // @Name in the sheet stands for the colour Name of section [Colors].
    settings.beginGroup(QStringLiteral("Colors"));
    QStringList names = settings.childKeys();
    // Longer names first, so that @TitleText is not taken for @Title.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& name : names) {
        // An entry that QColor cannot read leaves its @Name in the sheet unchanged.
        const QColor color(settings.value(name).toString());
        if (color.isValid()) sheet.replace(QLatin1Char('@') + name, color.name());
    }
    settings.endGroup();

    const QString baseStyle = settings.value(QStringLiteral("Skin/BaseStyle"), QStringLiteral("Fusion")).toString();
    if (QStyleFactory::keys().contains(baseStyle, Qt::CaseInsensitive)) app.setStyle(QStyleFactory::create(baseStyle));
    app.setStyleSheet(sheet);
    return true;
}

}  // namespace kelvora::Skin
