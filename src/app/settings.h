#pragma once
// The per-user settings store of the application "Corvane\Zarvel32": one INI file in the
// user's configuration folder. Every section and key the program uses is named here.

#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace SettingsKeys {
inline const QString SourceD = QStringLiteral("Last Directory/SourceD");
inline const QString DestD = QStringLiteral("Last Directory/DestD");
inline const QString ArchiveName = QStringLiteral("Last Archive Name/ArchiveName");
inline const QString ArjDir32 = QStringLiteral("ARJ32 Directory/ArjDir32");
inline const QString HelpDir = QStringLiteral("ARJ32 Help-Dir/HelpDir");
inline const QString MvLabel = QStringLiteral("mvLabel/mvLabel");
inline const QString MvLabel2 = QStringLiteral("mvLabel2/mvLabel2");
inline const QString OptionStateSection = QStringLiteral("OptButton State");
inline const QString OptionValueSection = QStringLiteral("OptButton Value");
inline const QString MultiVolum = QStringLiteral("Button Value/MultiVolum");
inline const QString MultiVal = QStringLiteral("Button Value/MultiVal");
inline const QString SubDir = QStringLiteral("Button Value/SubDir");
inline const QString FullPath = QStringLiteral("Button Value/FullPath");
inline const QString BaseDir = QStringLiteral("Button Value/BaseDir");
inline const QString WinState = QStringLiteral("Last_Pos/WinState");
inline const QString Top = QStringLiteral("Last_Pos/Top");
inline const QString Left = QStringLiteral("Last_Pos/Left");
inline const QString Width = QStringLiteral("Last_Pos/Width");
inline const QString Height = QStringLiteral("Last_Pos/Height");
} // namespace SettingsKeys

// The store itself.
std::unique_ptr<QSettings> SettingsStore();

// One item as text; no value when the key is missing.
std::optional<QString> ReadSetting(const QString &key);
void WriteSetting(const QString &key, const QString &value);

// Conversions of a stored text the way the settings have always been read: a number
// (rounded to an even neighbour at one half, within 16 bits), "True" and "False"; no
// value when the text does not convert.
std::optional<qint16> SettingToInt(const QString &text);
std::optional<bool> SettingToBool(const QString &text);
