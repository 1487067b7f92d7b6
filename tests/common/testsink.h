#pragma once
// A listing presenter that records every step the window would take, for the reader and
// dispatcher tests, plus helpers that list one file the way the window does.

#include "listing/listarchive.h"
#include "listing/listingpresenter.h"

#include <QFileInfo>
#include <QStringList>

struct ShownMessage {
    QString text;
    int style = 0;
    QString title;
};

class TestSink : public ListingPresenter {
public:
    QString spec;
    QString dir;
    bool listMode = true;
    bool visible = false;
    bool crVisible = false;
    bool busy = false;
    int beeps = 0;
    int showCount = 0;
    int hideCount = 0;
    QStringList rows;
    QString labels[4];
    QList<ShownMessage> messages;

    // Rows and the four labels, one a line, as `zarvel32 --list` prints them.
    QString Transcript() const
    {
        QStringList lines = rows;
        for (const QString &label : labels)
            lines.append(label);
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

protected:
    void SetSourceSpec(const QString &text) override { spec = text; }
    bool ListVisible() const override { return visible; }
    void ClearList() override { rows.clear(); }
    void AddRow(const QString &row) override { rows.append(row); }
    void ShowListing() override
    {
        visible = true;
        ++showCount;
    }
    void HideListing() override
    {
        visible = false;
        rows.clear();
        ++hideCount;
    }
    void SetTotalsLabel(int index, const QString &text) override { labels[index] = text; }
    void SetCrVisible(bool v) override { crVisible = v; }
    void SetBusyPointer(bool b) override { busy = b; }
    void Beep() override { ++beeps; }
    int ShowMessage(const QString &text, int style, const QString &title) override
    {
        messages.append({text, style, title});
        return 1;
    }
};

// Lists what the sink's file name, folder and list mode name, as a click in the window does.
inline void ListArchive(TestSink &sink, Listing &state)
{
    ListArchive(ListRequest{sink.spec, sink.dir, sink.listMode}, sink, state);
}

// Lists `path` in list mode through the dispatcher, with a fresh state.
inline void ListFile(const QString &path, TestSink &sink, Listing &state)
{
    const QFileInfo info(path);
    sink.spec = info.fileName();
    sink.dir = info.absolutePath();
    ListArchive(sink, state);
}
