#include "ddeqt.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

#include "ddeml.h"

namespace {

// Notifiers handed to Qt to delete that it has not deleted yet: once the
// event loop has ended nobody else would.
std::vector<QPointer<QSocketNotifier>>& Dropped() {
  static std::vector<QPointer<QSocketNotifier>> dropped;
  return dropped;
}

// A notifier may be dropped from inside its own signal: it is switched off
// and left for Qt to delete.
struct Drop {
  void operator()(QSocketNotifier* sn) const {
    sn->setEnabled(false);
    sn->deleteLater();
    auto& dropped = Dropped();
    std::erase_if(dropped, [](const QPointer<QSocketNotifier>& p) { return p.isNull(); });
    dropped.emplace_back(sn);
  }
};
struct Notifiers {
  std::unique_ptr<QSocketNotifier, Drop> read, write;
};
std::map<int, Notifiers>& All() {
  static std::map<int, Notifiers> all;
  return all;
}
int g_attached = 0;

void Update(int fd, bool read, bool write) {
  Notifiers& n = All()[fd];
  auto make = [fd](QSocketNotifier::Type type) {
    auto* sn = new QSocketNotifier(fd, type);
    bool readable = type == QSocketNotifier::Read;
    QObject::connect(sn, &QSocketNotifier::activated, sn, [fd, readable] {
      vexo::dde::HandleReady(fd, readable, !readable);
    });
    return std::unique_ptr<QSocketNotifier, Drop>(sn);
  };
  if (read && !n.read) n.read = make(QSocketNotifier::Read);
  if (!read && n.read) n.read.reset();
  if (write && !n.write) n.write = make(QSocketNotifier::Write);
  if (!write && n.write) n.write.reset();
  if (!read && !write) All().erase(fd);
}

// One timer for the nearest deadline the transport asks for.
QPointer<QTimer>& DeadlineTimer() {
  static QPointer<QTimer> timer;
  return timer;
}

void Wake(int ms) {
  QPointer<QTimer>& t = DeadlineTimer();
  if (!t) {
    t = new QTimer;
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, [] { vexo::dde::HandleDeadlines(); });
  }
  if (t->isActive() && t->remainingTime() <= ms) return;
  t->start(ms);
}

const vexo::dde::Watcher kWatcher{Update, Wake};

}  // namespace

namespace vexo::dde {

bool AttachToQtLoop() {
  if (!QCoreApplication::instance()) return false;
  if (g_attached++ == 0) SetWatcher(&kWatcher);
  return true;
}

void DetachFromQtLoop() {
  if (g_attached == 0) return;
  if (--g_attached == 0) {
    SetWatcher(nullptr);
    All().clear();
    delete DeadlineTimer().data();
    // Not inside a notifier's signal here: what is still waiting for Qt goes
    // now, the loop may never run again.
    std::vector<QPointer<QSocketNotifier>> dropped;
    dropped.swap(Dropped());
    for (QPointer<QSocketNotifier>& p : dropped) delete p.data();
  }
}

int CountQtWatchers() {
  int n = 0;
  for (const auto& [fd, w] : All()) n += (w.read ? 1 : 0) + (w.write ? 1 : 0);
  for (const QPointer<QSocketNotifier>& p : Dropped()) n += p.isNull() ? 0 : 1;
  return n;
}

}  // namespace vexo::dde
