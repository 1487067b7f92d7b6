/*
 * Shows the extraction dialogs over the main window: each method fills a frmMBox or an Exist_Frm
 * and runs it through Run, and AskFileCreation reads the answer back.
 */
#include "extract/forms/windowextractui.h"

#include "app/frmzarvel.h"
#include "extract/forms/exist_frm.h"
#include "extract/forms/frmmbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {
// Shows `dialog` modally; a test's hook answers it instead.
void Run(QDialog &dialog)
{
    // While a hook is set, the dialog is never shown and the hook alone answers it.
    if (auto &hook = WindowExtractUi::OnDialog()) {
        hook(&dialog);
        return;
    }
    dialog.exec();
}
} // namespace

std::function<void(QDialog *)> &WindowExtractUi::OnDialog()
{
    static std::function<void(QDialog *)> hook;
    return hook;
}

void WindowExtractUi::ShowRestoredFiles(const QStringList &names, const QString &destination)
{
    frmMBox box(MainWindow());
    box.List1->clear();
    box.List1->addItems(names);
    box.Label3->setText(destination);
    box.raise();
    Run(box);
}

int WindowExtractUi::AskFileCreation(const QString &caption, QString *name)
{
    Exist_Frm dialog(MainWindow());
    dialog.Lbl_Cap->setText(caption);
    if (name)
        dialog.Txt_Name->setText(*name);
    Run(dialog);
    // *name takes TargetFile after every answer, not only Rename.
    if (name)
        *name = dialog.TargetFile;
    return dialog.ExistAnswer;
}
