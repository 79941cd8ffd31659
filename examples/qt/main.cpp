// The Gridmantle control in a Qt window, on the Qt adapter (gridmantle/qt.h):
// a CSV file in the list, with Save and Quit buttons below it.
//
//   gm-qt-example FILE.csv [--size WxH] [--password COL] [--multiselect] [--log-events]
//
// --size gives the list's size in pixels, --password masks a column,
// --multiselect selects several rows,
// --log-events prints every event of the control on standard output as
// `event NAME ARG...`, as `gridmantle view --log-events` does. Save (Ctrl+S)
// writes the list back into its file, in the encoding it was read in.
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

#include "gridmantle/qt.h"

namespace {

// An event argument as the automation host prints it.
std::string ArgText(const gm::Variant& v) {
  using T = gm::Variant::Type;
  char buf[64];
  switch (v.type) {
    case T::kI2: case T::kI4: case T::kBool: return std::to_string(v.i);
    case T::kR4: return std::string(buf, std::to_chars(buf, buf + sizeof buf, static_cast<float>(v.d)).ptr);
    case T::kR8: return std::string(buf, std::to_chars(buf, buf + sizeof buf, v.d).ptr);
    case T::kString: {
      std::string out(1, '"');
      out += gm::ToUtf8(v.s);
      out += '"';
      return out;
    }
    default: return "null";
  }
}

int Usage(const char* why) {
  std::fprintf(stderr,
               "gm-qt-example: %s\nusage: gm-qt-example FILE.csv [--size WxH] [--password COL] [--multiselect] "
               "[--log-events]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("gm-qt-example");
  std::string file;
  int width = 640, height = 400, password = -1;
  bool log_events = false, multiselect = false;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--log-events") log_events = true;
    else if (a == "--multiselect") multiselect = true;
    else if (a == "--size" && k + 1 < argc) {
      if (std::sscanf(argv[++k], "%dx%d", &width, &height) != 2 || width < 1 || height < 1)
        return Usage("--size: expected WxH");
    } else if (a == "--password" && k + 1 < argc) {
      const std::string v = argv[++k];
      if (std::from_chars(v.data(), v.data() + v.size(), password).ptr != v.data() + v.size() || password < 0)
        return Usage("--password: expected a column number");
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else if (!file.empty()) {
      return Usage("one CSV file only");
    } else {
      file = a;
    }
  }
  if (file.empty()) return Usage("FILE.csv is missing");

  // UTF-16 when the file starts with a byte-order mark, else the narrow code page.
  char mark[2] = {0, 0};
  std::ifstream(file, std::ios::binary).read(mark, 2);
  const gm::Bool16 unicode = (mark[0] == '\xFF' && mark[1] == '\xFE') ? gm::kTrue : gm::kFalse;

  QMainWindow window;
  window.setWindowTitle(QFileInfo(QString::fromStdString(file)).fileName());
  auto* list = new gm::qt::Widget(&window);
  list->setAccessibleName("list");
  window.setCentralWidget(list);
  list->OnControlEvent = [&](gm::EventId id, std::span<const gm::Variant> args) {
    std::string line = std::string("event ") + gm::EventName(id);
    for (const gm::Variant& v : args) {
      line += ' ';
      line += ArgText(v);
    }
    if (log_events) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
    if (id != gm::EventId::kMouseMove) window.statusBar()->showMessage(QString::fromStdString(line.substr(6)));
  };

  gm::Gridmantle& ctl = list->Control();
  const std::u16string name = gm::FromUtf8(file);
  try {
    if (multiselect) ctl.Multiselect(gm::kTrue);
    if (ctl.LoadCSV(name, 1 << 20, unicode) != gm::kTrue) {
      std::fprintf(stderr, "gm-qt-example: %s: could not be read\n", file.c_str());
      return 1;
    }
    ctl.SetDefWidthAllCol(gm::kFalse);  // the columns as wide as their texts, once filled
    if (password >= 0 && ctl.SetColumnPassword(password, gm::kTrue, gm::kFalse) != gm::kTrue) {
      std::fprintf(stderr, "gm-qt-example: --password %d: no such column\n", password);
      return 1;
    }
    ctl.Refresh();
  } catch (const gm::Error& e) {
    std::fprintf(stderr, "gm-qt-example: %s: %s\n", file.c_str(), e.what());
    return 1;
  }

  // Below the list, so that the list's top left is the window's.
  QToolBar* bar = new QToolBar(&window);
  window.addToolBar(Qt::BottomToolBarArea, bar);
  bar->setMovable(false);
  QAction* save = bar->addAction("Save");
  save->setShortcut(QKeySequence::Save);
  QObject::connect(save, &QAction::triggered, [&] {
    const bool ok = ctl.SaveCSV(name, unicode, unicode) == gm::kTrue;
    window.statusBar()->showMessage(QString::fromStdString((ok ? "saved " : "could not write ") + file));
  });
  QAction* quit = bar->addAction("Quit");
  quit->setShortcut(QKeySequence::Quit);
  QObject::connect(quit, &QAction::triggered, &window, &QMainWindow::close);
  // The list at the size asked for, whatever the bars below it take; then
  // the window may be made smaller.
  window.statusBar()->showMessage("loaded " + QString::fromStdString(file));
  list->setFixedSize(width, height);
  window.show();
  list->setMinimumSize(1, 1);
  list->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  list->setFocus();
  const int status = app.exec();
  delete list;  // the control's teardown (Terminate) while the window it reports to is whole
  return status;
}
