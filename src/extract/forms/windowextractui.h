#pragma once
// The window's dialogs for the extraction jobs: frmMBox and Exist_Frm, modal. Tests set
// `onDialog` to answer a dialog while it is shown.

#include "extract/extractui.h"

#include <QDialog>
#include <functional>

class WindowExtractUi : public ExtractUi {
public:
    void ShowRestoredFiles(const QStringList &names, const QString &destination) override;
    int AskFileCreation(const QString &caption, QString *name) override;
    // While set, runs with each dialog in place of showing it (tests answer through it).
    static std::function<void(QDialog *)> &OnDialog();
};
