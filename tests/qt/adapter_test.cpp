// The Qt adapter in a process of its own on Qt's offscreen platform: Qt's
// events sent to the widget reach the control as its surface input; the
// widget paints only when the control asks; the control's timer runs on the
// Qt event loop; and the widget's accessible object answers as a table
// whose cells follow the rows.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>
#include <string>
#include <vector>

#include "gridmantle/accessibility.h"
#include "gridmantle/qt.h"

namespace {

// Joins texts (GCC 12 warns wrongly on chains of std::string +).
std::string Cat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) out += p;
  return out;
}

// Each test gets its own shown widget with 100 rows in two columns. Input goes in as Qt events,
// and what the control raises is kept in events as lines of text, so a test can compare both
// content and order.
class QtAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    widget = std::make_unique<gm::qt::Widget>();
    widget->resize(320, 200);
    widget->OnControlEvent = [this](gm::EventId id, std::span<const gm::Variant> args) {
      // Moves are left out so that they don't get into the exact lists the tests compare.
      if (id == gm::EventId::kMouseMove) return;
      std::string line = gm::EventName(id);
      for (const gm::Variant& a : args) {
        line += ' ';
        // Real arguments are cut to whole numbers, as to_string would otherwise add six decimals.
        // A line reads like "KeyDown 65 0", and an event without arguments is its bare name.
        line += a.type == gm::Variant::Type::kR4 ? std::to_string(static_cast<int>(a.d)) : std::to_string(a.i);
      }
      events.push_back(line);
    };
    gm::Gridmantle& c = widget->Control();
    c.ColumnCount(2);
    c.SetColumnheaderValue(0, u"Name");
    c.SetColumnheaderValue(1, u"City");
    for (int r = 0; r < 100; ++r) {
      std::u16string name = u"row ";
      name += gm::FromUtf8(std::to_string(r));
      c.InsertItem(gm::StringArray{name, u"somewhere"});
    }
    c.SetDefWidthAllCol();
    c.Refresh();
    widget->show();
    // The first paints and whatever else show() queues are served here, then the log is emptied,
    // so a test starts with a settled widget and sees only its own events.
    Run(50);
    events.clear();
  }
  // Members are destroyed in reverse order, events before widget. Dropping the widget here means
  // that an event raised while it goes down still finds the log alive.
  void TearDown() override { widget.reset(); }

  // Serves Qt's events for a while: paints, timers, queued calls.
  static void Run(int ms) {
    QElapsedTimer t;
    t.start();
    // The body runs at least once, even for 0 ms. processEvents returns when nothing is pending,
    // so the loop keeps asking until the time is up, and timers falling due meanwhile are served.
    do {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
  }
  void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    // Qt gives the buttons as they are after the event, so a released button is no longer among
    // those held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(x, y), widget->mapToGlobal(QPoint(x, y)), button, held, Qt::NoModifier);
    // sendEvent delivers before it returns and leaves the event to its caller, so an event on the
    // stack will do, and tests can look at the result without a Run.
    QApplication::sendEvent(widget.get(), &e);
  }
  void Wheel(int delta) {
    const QPointF p(100, 100);
    // The vertical angle is in Qt's units, 120 to a usual wheel notch; a negative one scrolls
    // towards later rows. The pixel delta stays empty.
    QWheelEvent e(p, widget->mapToGlobal(p.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget.get(), &e);
  }
  void Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text = QString()) {
    QKeyEvent e(type, key, mods, text);
    QApplication::sendEvent(widget.get(), &e);
  }
  std::int32_t TopRow() { return table()->VisibleRows().first; }
  gm::accessibility::Table* table() {
    // Attached at the first use and kept for the rest of the test. As this detaches the widget's
    // own view, a test of the widget's accessible object must call neither this nor TopRow.
    if (!view) view = gm::accessibility::Table::Attach(widget->SharedControl());
    return view.get();
  }
  bool Logged(const std::string& line) const {
    // The whole line has to match, arguments included.
    for (const std::string& e : events)
      if (e == line) return true;
    return false;
  }

  std::unique_ptr<gm::qt::Widget> widget;
  std::unique_ptr<gm::accessibility::Table> view;  // a second view: the widget's own is detached then
  std::vector<std::string> events;
};

TEST(QtKeys, TheKeyTable) {
  // The modifiers matter as much as the key: Key_7 is a digit or a numpad key, and Key_Asterisk is
  // Multiply on the keypad but the digit 8 with Shift. A key without a code gives 0.
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    std::int16_t vk;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, gm::vk::Letter('A')},
      {Qt::Key_Z, Qt::ShiftModifier, gm::vk::Letter('Z')},
      {Qt::Key_7, Qt::NoModifier, gm::vk::Digit(7)},
      {Qt::Key_Ampersand, Qt::ShiftModifier, gm::vk::Digit(7)},  // Shift+7 on a US keyboard
      {Qt::Key_7, Qt::KeypadModifier, gm::vk::kNumpad0 + 7},
      {Qt::Key_Asterisk, Qt::KeypadModifier, gm::vk::kMultiply},
      {Qt::Key_Asterisk, Qt::ShiftModifier, gm::vk::Digit(8)},
      {Qt::Key_Period, Qt::KeypadModifier, gm::vk::kDecimal},
      {Qt::Key_Home, Qt::KeypadModifier, gm::vk::kHome},  // the keypad's Home with Num Lock off
      {Qt::Key_Enter, Qt::KeypadModifier, gm::vk::kReturn},
      {Qt::Key_F1, Qt::NoModifier, gm::vk::Function(1)},
      {Qt::Key_F24, Qt::NoModifier, gm::vk::Function(24)},
      {Qt::Key_PageDown, Qt::NoModifier, gm::vk::kPageDown},
      {Qt::Key_Backtab, Qt::ShiftModifier, gm::vk::kTab},
      {Qt::Key_Colon, Qt::ShiftModifier, 186},
      {Qt::Key_BraceRight, Qt::ShiftModifier, 221},
      {Qt::Key_QuoteDbl, Qt::ShiftModifier, 222},
      {Qt::Key_Meta, Qt::NoModifier, 0},
      {Qt::Key_unknown, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(gm::qt::VirtualKey(c.key, c.mods), c.vk) << "Qt key 0x" << std::hex << c.key;
  EXPECT_EQ(gm::qt::ShiftBits(Qt::ShiftModifier | Qt::AltModifier), gm::kShiftMask | gm::kAltMask);
  // The keypad modifier has no bit of its own and is dropped.
  EXPECT_EQ(gm::qt::ShiftBits(Qt::ControlModifier | Qt::KeypadModifier), gm::kCtrlMask);
}

TEST_F(QtAdapter, MouseAndDoubleClickAsTheControlTakesThem) {
  const gm::accessibility::Rect cell = table()->CellBounds(2, 1);
  const int x = cell.x + cell.width / 2, y = cell.y + cell.height / 2;
  Mouse(QEvent::MouseButtonPress, x, y);
  Mouse(QEvent::MouseButtonRelease, x, y);
  // Qt sends the double click in place of the second press, with no press of its own. The control
  // must still see a full second MouseDown, hence the two equal down lines expected below.
  Mouse(QEvent::MouseButtonDblClick, x, y);
  Mouse(QEvent::MouseButtonRelease, x, y);
  const std::string at = Cat({" ", std::to_string(x), " ", std::to_string(y)});
  const std::string down = Cat({"MouseDown 1 0", at}), up = Cat({"MouseUp 1 0", at});
  const std::vector<std::string> want{down, "ItemClick 2 -1", up, down, "ItemClick 2 -1", "DblClick", up};
  EXPECT_EQ(events, want);
}

TEST_F(QtAdapter, ThePointerOverAColumnBorder) {
  const gm::accessibility::Rect header = table()->HeaderBounds(0);
  ASSERT_FALSE(header.Empty());
  // The last pixel inside the header cell, with no button held: hovering alone must change the
  // cursor.
  Mouse(QEvent::MouseMove, header.x + header.width - 1, header.y + header.height / 2, Qt::NoButton);
  EXPECT_EQ(widget->cursor().shape(), Qt::SizeHorCursor);
  const gm::accessibility::Rect cell = table()->CellBounds(1, 1);
  Mouse(QEvent::MouseMove, cell.x + 4, cell.y + 4, Qt::NoButton);
  EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(QtAdapter, KeysAndTypedText) {
  Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  Key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
  // A character beyond the Basic Multilingual Plane: two KeyPress, its surrogates.
  Key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xF0\x9F\x98\x80"));
  Key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));  // Delete types nothing
  Key(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
  QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);  // held: no release
  QApplication::sendEvent(widget.get(), &repeat);
  // U+1F600 is the pair D83D DE00. As signed 16-bit numbers these are 55357 - 65536 = -10179 and
  // 56832 - 65536 = -8704. The unknown key has no key code, so there is no KeyDown with them.
  const std::vector<std::string> want{"KeyDown 65 0", "KeyPress 97", "KeyUp 65 0", "KeyPress -10179",
                                      "KeyPress -8704", "KeyDown 46 0", "KeyUp 46 0"};
  EXPECT_EQ(events, want);
}

TEST_F(QtAdapter, TheWheelInWholeNotches) {
  const std::int32_t top = TopRow();
  Wheel(-40);
  Wheel(-40);
  EXPECT_EQ(TopRow(), top) << "two thirds of a notch scroll nothing";
  Wheel(-40);
  const std::int32_t one = TopRow();
  EXPECT_GT(one, top) << "the third part makes a notch";
  Wheel(-120);
  const std::int32_t two = TopRow();
  EXPECT_EQ(two - one, one - top) << "a notch scrolls as far as three thirds did";
  Wheel(-80);
  Wheel(40);  // turned back: what was left of the other way is forgotten
  // 40 + 80 makes one notch back up. Had the -80 been kept, the sum would be 40 and the view would
  // still stand at two.
  Wheel(80);
  EXPECT_EQ(TopRow(), one);
}

TEST_F(QtAdapter, PaintsOnlyWhenTheControlChanged) {
  // Paints still pending are served before the count is taken; otherwise they would be counted
  // against the move.
  Run(50);
  const std::int64_t frames = widget->FramesPainted();
  ASSERT_GT(frames, 0);
  const gm::accessibility::Rect cell = table()->CellBounds(1, 1);
  Mouse(QEvent::MouseMove, cell.x + 4, cell.y + 4, Qt::NoButton);
  Run(50);
  EXPECT_EQ(widget->FramesPainted(), frames) << "a move over a cell changes no pixel";
  Mouse(QEvent::MouseButtonPress, cell.x + 4, cell.y + 4);
  Mouse(QEvent::MouseButtonRelease, cell.x + 4, cell.y + 4);
  Run(50);
  EXPECT_GT(widget->FramesPainted(), frames) << "a click selecting a row is painted";
  const std::int64_t after_click = widget->FramesPainted();
  // No Qt event reaches the widget here, so the repaint has to come from the control's own
  // request.
  widget->Control().SetItemSelected(5, gm::kTrue, gm::kTrue);  // a call of the host's own
  Run(50);
  EXPECT_GT(widget->FramesPainted(), after_click);
}

TEST_F(QtAdapter, TheTimerRunsOnTheEventLoop) {
  // A press held on the vertical bar's down arrow scrolls on by the timer.
  const std::int32_t top = TopRow();
  // For the 320 x 200 widget this is the point (312, 176).
  const int x = widget->width() - 8, y = widget->height() - 24;
  Mouse(QEvent::MouseButtonPress, x, y);
  // Read before Qt's events are served again, so it holds the press's own step and none of the
  // timer's.
  const std::int32_t pressed = TopRow();
  Run(800);
  const std::int32_t held = TopRow();
  Mouse(QEvent::MouseButtonRelease, x, y);
  // Time for a timer that had wrongly gone on to show itself in the last TopRow.
  Run(300);
  EXPECT_EQ(pressed, top + 1) << "the press scrolls one row";
  // Asks for three more rows at least in 800 ms, a loose bound because the pace depends on how
  // promptly the loop runs.
  EXPECT_GT(held, pressed + 2) << "held, the arrow goes on scrolling";
  EXPECT_EQ(TopRow(), held) << "released, it stops";
  EXPECT_TRUE(Logged("StartVertScroll") && Logged("EndVertScroll"));
}

TEST_F(QtAdapter, LosingTheFocusEndsAHeldArrow) {
  const int x = widget->width() - 8, y = widget->height() - 24;
  Mouse(QEvent::MouseButtonPress, x, y);
  Run(400);
  // No release is sent in this test, so nothing but the lost focus can stop the scrolling.
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(widget.get(), &out);
  const std::int32_t at_loss = TopRow();
  Run(500);
  EXPECT_EQ(TopRow(), at_loss) << "the timer stopped with the focus";
}

TEST_F(QtAdapter, TheAccessibleTableAndItsCells) {
  widget->Control().SetColumnPassword(1, gm::kTrue, gm::kTrue);
  Run(20);
  QAccessibleInterface* t = QAccessible::queryAccessibleInterface(widget.get());
  ASSERT_NE(t, nullptr);
  QAccessibleTableInterface* ti = t->tableInterface();
  ASSERT_NE(ti, nullptr);
  EXPECT_EQ(t->role(), QAccessible::Table);
  EXPECT_EQ(ti->rowCount(), 100);
  EXPECT_EQ(ti->columnCount(), 2);
  EXPECT_EQ(ti->columnDescription(0), "Name");
  // 2 headers + 100 rows * 2 columns = 202.
  EXPECT_EQ(t->childCount(), 202) << "the header cells, then the cells";
  QAccessibleInterface* cell = ti->cellAt(3, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(QAccessible::Name), "row 3");
  EXPECT_EQ(cell, ti->cellAt(3, 0)) << "a cell is kept while its row stays";
  // Children run row by row after the headers: 2 + 3 * 2 + 0 = 8.
  EXPECT_EQ(t->indexOfChild(cell), 8);
  EXPECT_EQ(t->child(8), cell);
  EXPECT_EQ(t->child(1)->role(), QAccessible::ColumnHeader);
  EXPECT_EQ(t->child(1)->text(QAccessible::Name), "City");
  QAccessibleInterface* masked = ti->cellAt(3, 1);
  // The text is "somewhere", nine letters; five stars give away neither the text nor its length.
  EXPECT_EQ(masked->text(QAccessible::Name), "*****");
  EXPECT_EQ(masked->role(), QAccessible::EditableText);
  EXPECT_TRUE(masked->state().passwordEdit);
  EXPECT_EQ(masked->textInterface()->text(0, -1), "*****");
  // The cell under a point of the screen.
  const QRect r = cell->rect();
  // Both rect() and childAt() work in screen coordinates, so the centre of a cell must lead back
  // to that cell.
  EXPECT_EQ(t->childAt(r.center().x(), r.center().y()), cell);

  // Actions: clicks where a user would click.
  EXPECT_FALSE(cell->state().checked);
  cell->actionInterface()->doAction("toggle");
  EXPECT_TRUE(cell->state().checked);
  EXPECT_TRUE(Logged("ItemCheck 3 -1"));
  ti->cellAt(4, 0)->actionInterface()->doAction("click");
  EXPECT_TRUE(Logged("ItemClick 4 -1"));
  EXPECT_TRUE(ti->isRowSelected(4));
  EXPECT_EQ(ti->selectedRows(), QList<int>{4});
  // Selection belongs to the row: the click was in column 0, yet the cell in column 1 is selected
  // too.
  EXPECT_TRUE(ti->cellAt(4, 1)->state().selected);
  t->child(1)->actionInterface()->doAction("click");
  EXPECT_TRUE(Logged("ColumnClick 1"));

  // Rows moved: the cells Qt was given are dropped, new ones made.
  const QAccessible::Id old_id = QAccessible::uniqueId(cell);
  // Inserted at index 0, so old row 3 becomes row 4. From here on the pointer cell may no longer
  // be used, which is why its id was taken beforehand.
  widget->Control().InsertItem(gm::StringArray{u"new", u"x"}, 0, gm::kTrue);
  Run(20);
  EXPECT_EQ(QAccessible::accessibleInterface(old_id), nullptr);
  EXPECT_EQ(ti->cellAt(4, 0)->text(QAccessible::Name), "row 3");
  EXPECT_EQ(ti->rowCount(), 101);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no Qt (whose platform keeps memory to the end).
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Qt's offscreen platform: no display is needed. The accessibility is
  // answered in the process, with no bus.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The variable must be set before this line, as Qt picks its platform here; the 0 keeps a value
  // already in the environment. InitGoogleTest has by now taken its own flags out of argv, and
  // widgets need the application to exist before any test runs.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
