/*
 * Opens the help file in a browser window; the file is read only when its name differs from the
 * last one loaded or the browser is empty, and every call then scrolls to the topic's anchor.
 */
#include "app/helpwindow.h"

#include <QFile>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Zarvel32 Help"));
    resize(560, 480);
    Browser = new QTextBrowser(this);
    Browser->setOpenExternalLinks(false);
    // Links in the help file open inside this browser, not in an outside program.
    Browser->setOpenLinks(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Browser);
}

bool HelpWindow::ShowTopic(const QString &helpFile, int topic)
{
    if (helpFile != m_file || Browser->toPlainText().isEmpty()) {
        QFile file(helpFile);
        // A failed read leaves the shown text, m_file and m_topic as they were.
        if (!file.open(QIODevice::ReadOnly))
            return false;
        Browser->setHtml(QString::fromUtf8(file.readAll()));
        m_file = helpFile;
    }
    m_topic = topic;
    // For example, topic 14 scrolls to the anchor "topic14".
    Browser->scrollToAnchor(QStringLiteral("topic") + QString::number(topic));
    return true;
}

void HelpWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
