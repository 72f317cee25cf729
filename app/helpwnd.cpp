/*
 * Shows documentation pages in a single browser window that is made on demand and destroyed when
 * closed. ShowHelpPage checks the file before it touches the window, then hands over an absolute
 * URL, against which the relative links of the page are later resolved. Clicked links come back
 * through Follow, which keeps Markdown pages in the window and sends other targets to the desktop.
 */
#include "helpwnd.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

namespace {

class CHelpWindow : public QMainWindow {
 public:
  // The window deletes itself on closing, so it must be created with new and be held only through
  // a pointer that notices the deletion.
  CHelpWindow() {
    setObjectName(QStringLiteral("helpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Help"));
    m_pBrowser = new QTextBrowser(this);
    m_pBrowser->setObjectName(QStringLiteral("helpBrowser"));
    // Links to other pages open here; a link out of the documentation goes
    // to the desktop.
    m_pBrowser->setOpenLinks(false);
    connect(m_pBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { Follow(link); });
    setCentralWidget(m_pBrowser);
    QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setMovable(false);
    QAction* back = bar->addAction(QStringLiteral("&Back"), m_pBrowser, &QTextBrowser::backward);
    QAction* forward = bar->addAction(QStringLiteral("&Forward"), m_pBrowser, &QTextBrowser::forward);
    bar->addAction(QStringLiteral("&Contents"), m_pBrowser, [this] {
      if (!m_home.isEmpty()) m_pBrowser->setSource(m_home, QTextDocument::MarkdownResource);
    });
    // The history is empty at first; from here on the browser's own signals switch the two
    // buttons.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_pBrowser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_pBrowser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(m_pBrowser, &QTextBrowser::sourceChanged, this, [this] {
      const QString title = m_pBrowser->documentTitle();
      setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : QStringLiteral("Help - ") + title);
    });
    // Beside the documents, wholly on the screen.
    const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // Leaves a margin on small screens: 640 by 480 available gives 600 by 400, while 1920 by 1040
    // gives the full 760 by 620.
    const QSize size(std::min(760, room.width() - 40), std::min(620, room.height() - 80));
    setGeometry(QRect(room.center() - QPoint(size.width() / 2, size.height() / 2), size));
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
  void Follow(const QUrl& link) {
    const QUrl target = m_pBrowser->source().resolved(link);
    if (target.isLocalFile()) {
      const QFileInfo file(target.toLocalFile());
      // The local path carries no fragment, so b.md#part passes this test as b.md and the browser
      // still gets the full target.
      if (file.isFile() && file.suffix().compare(QStringLiteral("md"), Qt::CaseInsensitive) == 0) {
        m_pBrowser->setSource(target, QTextDocument::MarkdownResource);
        return;
      }
      // Reached for a link within a page whose own name does not end in .md.
      if (!target.fragment().isEmpty() && target.adjusted(QUrl::RemoveFragment) ==
                                              m_pBrowser->source().adjusted(QUrl::RemoveFragment)) {
        m_pBrowser->scrollToAnchor(target.fragment());
        return;
      }
    }
    QDesktopServices::openUrl(target);
  }

  QTextBrowser* m_pBrowser;
  QUrl m_home;
};

// Becomes null by itself when the window is destroyed, and the next ShowHelpPage then makes a new
// one.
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
