#pragma once
// The dialogs of the extraction jobs: the list of restored files and the file-creation
// question. The window installs its own (forms/windowextractui.cpp); headless runs and
// tests keep the console one, which writes the list to standard error and answers
// Cancel to the question.

#include <QString>
#include <QStringList>

class ExtractUi {
public:
    virtual ~ExtractUi() = default;
    // frmMBox: text 144, the names, text 109 and the destination.
    virtual void ShowRestoredFiles(const QStringList &names, const QString &destination);
    // Exist_Frm: the answer 0 Yes, 1 Yes to All, 2 Rename (the new name in *name), 3 Cancel.
    virtual int AskFileCreation(const QString &caption, QString *name);
};

ExtractUi &CurrentExtractUi();
// Installs `ui` (nullptr puts the console one back). The caller keeps ownership.
void SetExtractUi(ExtractUi *ui);
