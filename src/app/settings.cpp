// The settings of the main window: read at start, written at exit, and the option and
// check-box memory that operation selection uses while the program runs.

#include "app/settings.h"
#include "app/frmzarvel.h"
#include "platform/drives.h"
#include "platform/pathutils.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QSettings>
#include <cmath>

namespace {
// A stored value that does not convert ends the reading of the settings.
struct Unconvertible {};

QString Text(const QString &key, const QString &fallback)
{
    return ReadSetting(key).value_or(fallback);
}

qint16 Int(const QString &key, const QString &fallback)
{
    const auto value = SettingToInt(ReadSetting(key).value_or(fallback));
    if (!value)
        throw Unconvertible();
    return *value;
}

bool Bool(const QString &key, const QString &fallback)
{
    const auto value = SettingToBool(ReadSetting(key).value_or(fallback));
    if (!value)
        throw Unconvertible();
    return *value;
}

QString Flag(bool value)
{
    return QString::number(value ? True16 : False16);
}

// Options 0, 2, 3, 4, 5, 6 and 13 enabled; 0, 3, 4, 8 and 12 remembered as selected.
void OptionDefaults(SessionState &session)
{
    for (int i : {0, 2, 3, 4, 5, 6, 13})
        session.OptionEnabled[i] = True16;
    for (int i = 7; i <= 12; ++i)
        session.OptionEnabled[i] = False16;
    for (int i : {0, 3, 4, 8, 12})
        session.OptionValue[i] = True16;
}

// Every key of `section` that names an option index from 0 to 15.
void ReadOptionSection(const QString &section, std::array<qint16, 16> &target)
{
    const std::unique_ptr<QSettings> store = SettingsStore();
    store->beginGroup(section);
    const QStringList keys = store->childKeys();
    store->endGroup();
    for (const QString &key : keys) {
        bool ok = false;
        const int index = key.toInt(&ok);
        if (!ok || index < 0 || index > 15)
            continue;
        target[index] = Int(section + QLatin1Char('/') + key, QString());
    }
}
} // namespace

std::unique_ptr<QSettings> SettingsStore()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvane"),
                                       QStringLiteral("Zarvel32"));
}

std::optional<QString> ReadSetting(const QString &key)
{
    const std::unique_ptr<QSettings> store = SettingsStore();
    if (!store->contains(key))
        return std::nullopt;
    return store->value(key).toString();
}

void WriteSetting(const QString &key, const QString &value)
{
    SettingsStore()->setValue(key, value);
}

std::optional<qint16> SettingToInt(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return True16;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return False16;
    bool ok = false;
    double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    value = std::nearbyint(value); // the default rounding mode goes to the even neighbour
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return qint16(value);
}

std::optional<bool> SettingToBool(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value != 0;
}

void frmZarvel::LoadSettings()
{
    namespace K = SettingsKeys;
    SessionState &session = Session();
    session.OptionEnabled.fill(0);
    session.OptionValue.fill(0);
    try {
        session.SavedSourceDir = Text(K::SourceD, HomeDir());
        session.SavedDestDir = Text(K::DestD, TempDir());
        session.LastArchiveName = Text(K::ArchiveName, QStringLiteral("Temp.arj"));
        session.ArjDir = Text(K::ArjDir32, QCoreApplication::applicationDirPath());
        session.HelpDir = Text(K::HelpDir, HomeDir());

        // The range is taken before the value is set: the scroll change that setting it
        // runs would otherwise count a stored 400 m as kilobytes and turn it into 41 m.
        const qint16 scroll = Int(K::MvLabel, QStringLiteral("50"));
        const auto range = SettingToInt(ReadSetting(K::MvLabel2).value_or(QStringLiteral("29")));
        if (range)
            session.SizeRange = *range;
        mvScroll->setValue(scroll);
        if (!range)
            throw Unconvertible();

        if (ReadSetting(K::OptionStateSection + QStringLiteral("/1"))) {
            ReadOptionSection(K::OptionStateSection, session.OptionEnabled);
            ReadOptionSection(K::OptionValueSection, session.OptionValue);
        } else {
            OptionDefaults(session);
        }

        MultiVolum->setEnabled(Bool(K::MultiVolum, QStringLiteral("1")));
        session.MultiVolume = Int(K::MultiVal, QStringLiteral("0"));
        if (session.OptionValue[6] == 0)
            ReadCheckSettings();
        if (session.MultiVolume == 0 && session.OptionValue[13] == 0 && session.OptionValue[0] == 0) {
            session.OptionValue[0] = True16;
            session.OptionValue[13] = False16;
        }
        if (session.OptionValue[13] != 0 && session.OptionValue[0] != 0)
            session.OptionValue[13] = False16;
    } catch (const Unconvertible &) {
        // The items after the one that did not convert keep their start values.
    }
}

void frmZarvel::LoadWindowPlace()
{
    namespace K = SettingsKeys;
    const int state = SettingToInt(ReadSetting(K::WinState).value_or(QStringLiteral("0"))).value_or(0);
    if (state == 0) {
        // Twips, as single-precision numbers.
        auto pixels = [](const QString &key, int current) {
            bool ok = false;
            const float value = ReadSetting(key).value_or(QString()).trimmed().toFloat(&ok);
            return ok ? qRound(value / 15) : current;
        };
        // The designed size is the smallest.
        resize(QSize(pixels(K::Width, width()), pixels(K::Height, height())).expandedTo(DesignedSize()));
        if (ReadSetting(K::Left) || ReadSetting(K::Top)) {
            // The stored place is the frame's: the window system is told so before the window
            // is shown (a place given to the window alone would put the frame above and left
            // of it, one frame further at every start). A place off every screen comes back
            // onto the nearest one.
            QList<QRect> screens;
            for (const QScreen *screen : QGuiApplication::screens())
                screens.append(screen->availableGeometry());
            const QPoint place = PlaceOnScreen(QRect(QPoint(pixels(K::Left, x()), pixels(K::Top, y())), size()),
                                               screens);
            move(place);
            winId();
            if (QWindow *window = windowHandle())
                window->setFramePosition(place);
        }
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    } else if (state == 1) {
        setWindowState(windowState() | Qt::WindowMinimized);
    }
}

void frmZarvel::StoreWindowPlace()
{
    namespace K = SettingsKeys;
    const bool minimized = isMinimized();
    WriteSetting(K::WinState, QString::number(minimized ? 1 : 0));
    if (!minimized) {
        // The frame's place, where the restore puts it back.
        const QPoint place = frameGeometry().topLeft();
        WriteSetting(K::Top, QString::number(float(place.y() * 15)));
        WriteSetting(K::Left, QString::number(float(place.x() * 15)));
        // A maximized window comes back at the size it had before.
        const QSize size = isMaximized() && normalGeometry().isValid() ? normalGeometry().size() : this->size();
        WriteSetting(K::Width, QString::number(float(size.width() * 15)));
        WriteSetting(K::Height, QString::number(float(size.height() * 15)));
    }
}

void frmZarvel::StoreScrollSettings()
{
    WriteSetting(SettingsKeys::MvLabel, QString::number(mvScroll->value()));
    WriteSetting(SettingsKeys::MvLabel2, QString::number(Session().SizeRange));
}

void frmZarvel::StoreHelpDirSetting(const QString &dir)
{
    WriteSetting(SettingsKeys::HelpDir, dir);
}

void frmZarvel::StoreArjDirSetting(const QString &dir)
{
    WriteSetting(SettingsKeys::ArjDir32, dir);
}

void frmZarvel::SaveSettings()
{
    namespace K = SettingsKeys;
    SessionState &session = Session();
    const std::unique_ptr<QSettings> store = SettingsStore();
    store->setValue(K::ArjDir32, session.ArjDir);
    store->setValue(K::ArchiveName, ArchiveName->Text());
    store->setValue(K::DestD, session.SavedDestDir);
    store->setValue(K::SourceD, session.SavedSourceDir);
    for (int i = 0; i <= 14; ++i)
        store->setValue(K::OptionValueSection + QLatin1Char('/') + QString::number(i),
                        QString::number(session.OptionValue[i]));
    for (int i = 0; i <= 14; ++i)
        store->setValue(K::OptionStateSection + QLatin1Char('/') + QString::number(i),
                        Flag(OptionEnabled(bicOption[i])));
    store->setValue(K::MultiVal, QString::number(session.MultiVolume));
    store->setValue(K::MultiVolum, OptionEnabled(MultiVolum) ? QStringLiteral("True") : QStringLiteral("False"));
    store->sync();
    if (store->status() != QSettings::NoError)
        return;
    SaveCheckSettings();
}

void frmZarvel::StoreOptions()
{
    SessionState &session = Session();
    if (session.Updating)
        return;
    if (OptionEnabled(MultiVolum))
        session.MultiVolume = qint16(MultiVolum->Value());
    else
        MultiVolum->SetValue(0);
    for (int i = 0; i <= 14; ++i) {
        if (OptionEnabled(bicOption[i]))
            session.OptionValue[i] = bicOption[i]->Value() ? True16 : False16;
    }
    SaveCheckSettings();
}

void frmZarvel::RestoreOptions()
{
    const SessionState &session = Session();
    for (int i = 0; i <= 14; ++i) {
        if (OptionEnabled(bicOption[i]))
            bicOption[i]->SetValue(session.OptionValue[i] != 0);
    }
    ReadCheckSettings();
}

void frmZarvel::ReadCheckSettings()
{
    namespace K = SettingsKeys;
    const struct {
        CheckBox *box;
        const QString &key;
        const char *fallback;
    } boxes[] = {{Check1, K::SubDir, "0"}, {Check2, K::FullPath, "0"}, {Check3, K::BaseDir, "1"}};
    for (const auto &item : boxes) {
        if (!OptionEnabled(item.box))
            continue;
        // A value that does not convert leaves its box alone.
        if (const auto value = SettingToInt(ReadSetting(item.key).value_or(QLatin1String(item.fallback))))
            item.box->SetValue(*value);
    }
}

void frmZarvel::SaveCheckSettings()
{
    namespace K = SettingsKeys;
    if (OptionEnabled(Check1))
        WriteSetting(K::SubDir, QString::number(Check1->Value()));
    if (OptionEnabled(Check2))
        WriteSetting(K::FullPath, QString::number(Check2->Value()));
    if (OptionEnabled(Check3))
        WriteSetting(K::BaseDir, QString::number(Check3->Value()));
}
