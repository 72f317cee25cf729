#include "helpwnd.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

namespace {

class CHelpWindow : public QMainWindow {
 public:
  CHelpWindow() {
    setObjectName(QStringLiteral("helpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vexo Help"));
    m_pBrowser = new QTextBrowser(this);
    m_pBrowser->setObjectName(QStringLiteral("helpBrowser"));
    // Links to other pages open here; a link out of the documentation goes
    // to the desktop.
    m_pBrowser->setOpenExternalLinks(true);
    setCentralWidget(m_pBrowser);
    QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setMovable(false);
    QAction* back = bar->addAction(QStringLiteral("&Back"), m_pBrowser, &QTextBrowser::backward);
    QAction* forward = bar->addAction(QStringLiteral("&Forward"), m_pBrowser, &QTextBrowser::forward);
    bar->addAction(QStringLiteral("&Contents"), m_pBrowser, [this] {
      if (!m_home.isEmpty()) m_pBrowser->setSource(m_home, QTextDocument::MarkdownResource);
    });
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_pBrowser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_pBrowser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(m_pBrowser, &QTextBrowser::sourceChanged, this, [this] {
      const QString title = m_pBrowser->documentTitle();
      setWindowTitle(title.isEmpty() ? QStringLiteral("Vexo Help")
                                     : QStringLiteral("Vexo Help - ") + title);
    });
    resize(760, 620);
  }

  void Show(const QUrl& page) {
    if (m_home.isEmpty()) m_home = QUrl::fromLocalFile(QFileInfo(page.toLocalFile()).absolutePath() +
                                                       QStringLiteral("/index.md"));
    m_pBrowser->setSource(page, QTextDocument::MarkdownResource);
    show();
    raise();
    activateWindow();
  }

 private:
  QTextBrowser* m_pBrowser;
  QUrl m_home;
};

QPointer<CHelpWindow> g_window;

}  // namespace

bool ShowHelpPage(const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  if (path.empty() || !file.isFile() || !file.isReadable()) return false;
  if (!g_window) g_window = new CHelpWindow;
  g_window->Show(QUrl::fromLocalFile(file.absoluteFilePath()));
  return true;
}

QWidget* FindHelpWindow() { return g_window.data(); }
