#pragma once
// The program's own help window: shows the help file "Zarvel32.hlp" (HTML with one anchor
// per topic number) at a topic.

#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);
    // Loads `helpFile` and scrolls to the anchor of `topic`; false when the file cannot be read.
    bool ShowTopic(const QString &helpFile, int topic);
    int Topic() const { return m_topic; }
    QString File() const { return m_file; }
    QTextBrowser *Browser = nullptr;
protected:
    // Escape closes the window (the browser passes the key on).
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_topic = -1;
    QString m_file;
};
