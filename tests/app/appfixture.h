#pragma once
// What the window tests share: a settings store of their own in a temporary folder,
// message boxes answered by the test, and starting and closing the real main window.

#include "app/frmzarvel.h"
#include "app/messages.h"
#include "app/settings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class AppFixture {
public:
    AppFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Zarvel32"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        MessageScript::SetScripted(true);
    }

    // Forgets every stored setting and every box shown.
    void Reset()
    {
        SettingsStore()->clear();
        SettingsStore()->sync();
        MessageScript::Clear();
    }

    void Store(const QString &key, const QString &value)
    {
        WriteSetting(key, value);
        SettingsStore()->sync();
    }

    std::optional<QString> Stored(const QString &key) const { return ReadSetting(key); }

    std::unique_ptr<frmZarvel> Start(const QString &commandLine = QString())
    {
        auto window = std::make_unique<frmZarvel>(commandLine);
        window->show();
        return window;
    }

    // Closes the window as the window system does.
    void Close(std::unique_ptr<frmZarvel> &window)
    {
        window->close();
        window.reset();
    }

    QTemporaryDir settingsDir;
};
