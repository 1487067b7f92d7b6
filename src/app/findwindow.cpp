// The window's side of "Find in archives": the box's action, and a hit shown in the listing.

#include "app/findbox.h"
#include "app/frmzarvel.h"
#include "app/listview.h"
#include "app/messages.h"
#include "extract/entrypaths.h"
#include "listing/entries.h"
#include "resources/strings.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QListView>

void frmZarvel::SetUpFind()
{
    auto *find = new QAction(QStringLiteral("Find in archives ..."), this);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, &frmZarvel::ShowFindBox);
    addAction(find);
    SourceFile->setContextMenuPolicy(Qt::ActionsContextMenu);
    SourceFile->addAction(find);
}

void frmZarvel::ShowFindBox()
{
    if (!Finder) {
        Finder = new FindBox(this);
        Finder->setAttribute(Qt::WA_DeleteOnClose);
        connect(Finder, &FindBox::Chosen, this, &frmZarvel::ShowFoundEntry);
    }
    // A new search looks where the source list stands now.
    if (!Finder->Searching())
        Finder->SetFolder(SourceDir->Path());
    Finder->show();
    Finder->raise();
    Finder->activateWindow();
    Finder->Pattern->setFocus();
    Finder->Pattern->selectAll();
}

bool frmZarvel::ShowFoundEntry(const QString &archive, const QString &entry)
{
    // A listing would replace the table the running job reads.
    if (m_jobActive) {
        QApplication::beep();
        return false;
    }
    const FoundPlace place = PlaceOfHit(archive, entry);
    const QFileInfo file(place.archive);
    if (!file.isFile()) {
        ::ShowMessage(ResString(108) + CrLf + place.archive + CrLf + QStringLiteral("There is no file of this name any more.")
                          + CrLf,
                      StyleExclamation, ResString(TitleError), Finder ? static_cast<QWidget *>(Finder) : this);
        return false;
    }
    // As a click on the archive in the source list would list it.
    const QString folder = file.absolutePath();
    SourceDrive->SetDrive(folder);
    SourceDir->SetPath(folder);
    bicOption[6]->SetValue(true);
    SourceSpec->SetText(file.fileName());
    Command2_Click();
    const std::shared_ptr<const Listing> shown = Session().Listed;
    const Listing &state = *shown;
    if (state.ListedPath != file.absoluteFilePath() && state.ListedPath != place.archive)
        return false;
    // Row k shows entry k + 1; the stored name's separators are those the find printed.
    for (int k = 1; k < state.Entries.size(); ++k) {
        if (state.Entries.at(k).FullName() != place.member)
            continue;
        const QModelIndex row = Lst_Files->model()->index(k - 1, 0);
        Lst_Files->setCurrentIndex(row);
        Lst_Files->scrollTo(row, QAbstractItemView::PositionAtCenter);
        Lst_Files_MouseDown();
        raise();
        activateWindow();
        return true;
    }
    return false;
}
