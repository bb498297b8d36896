/*
 * Backs the list box controls with a Qt list that reports selections, double clicks and Enter to
 * its dialog. The control classes hold no lines or selection here: each call finds the widget
 * through widget_as and works on that. Calls that change lines or selection go through quietly, so
 * the dialog's handlers don't hear of them.
 */
#include "lists.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QSignalBlocker>

#include "focus_frame.h"
#include "host/display.h"
#include "native.h"

namespace kit {
namespace {

class List : public FocusFrame<QListWidget> {
 public:
  List(host::Dialog& dialog, u32 style) : FocusFrame(&dialog), dialog_(dialog) {
    if ((style & LS_MULTIPLESEL) != 0) setSelectionMode(MultiSelection);
    if ((style & LS_HORZSCROLL) == 0) setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemSelectionChanged, &dialog, [this] { notify(LN_SELECT); });
    connect(this, &QListWidget::itemDoubleClicked, &dialog, [this] { notify(LN_ENTER); });
  }

  // Affects later additions only; lines already in the list stay where they are.
  void set_sorted(bool sorted) { sorted_ = sorted; }

  // A sorted list ignores the position: "NetBIOS (on)" added at 0 to "async" and "Token" lands in
  // row 1. Lines equal but for case keep the order of their arrival. Unsorted, a position outside
  // the present rows appends.
  int add(const QString& line, int position) {
    int row = position >= 0 && position < count() ? position : count();
    if (sorted_) {
      row = 0;
      while (row < count() && item(row)->text().compare(line, Qt::CaseInsensitive) <= 0) ++row;
    }
    insertItem(row, line);
    return row;
  }

 protected:
  void keyPressEvent(QKeyEvent* key) override {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
      // Enter doesn't get this far, because the dialog must have the first say and its default
      // button the second.
      QListWidget::keyPressEvent(key);
    } else if (!notify(LN_ENTER)) {
      dialog_.press_default_button();
    }
  }

 private:
  // False when no handler took the event.
  bool notify(u32 what) { return dialog_.send(WM_CONTROL, MPFROM2SHORT(id_of(*this), what)) != 0; }

  host::Dialog& dialog_;
  bool sorted_ = false;
};

// What the program itself does to a list is not reported back to it.
template <typename Change>
auto quietly(const ListBox& box, Change change) {
  auto& list = widget_as<List>(box);
  // Blocks the list's own signals until the change is done. Its model still signals, so the view
  // stays up to date.
  const QSignalBlocker quiet(list);
  return change(list);
}

// Walking the rows gives ascending order, on which GetCurrentIndex relies.
std::vector<i32> selected_rows(const ListBox& box) {
  const auto& list = widget_as<List>(box);
  std::vector<i32> rows;
  for (int row = 0; row < list.count(); ++row) {
    if (list.item(row)->isSelected()) rows.push_back(row);
  }
  return rows;
}

}  // namespace

// The dialog is the widget's parent and deletes it.
QWidget* make_list(host::Dialog& dialog, u32 style) { return new List(dialog, style); }

void ListBox::SetStdStyle(Style style) {
  widget_as<List>(*this).set_sorted(style == kSortAscending);
}

i32 ListBox::AddString(const std::string& text, i32 position) {
  return quietly(*this, [&](List& list) { return list.add(host::to_qstring(text), position); });
}

void ListBox::DelString(i32 index) {
  // takeItem hands over ownership, so the line must be deleted here; for a row that does not exist
  // it gives null, which delete ignores.
  quietly(*this, [&](List& list) { delete list.takeItem(index); });
}

i32 ListBox::GetCount() const { return widget_as<List>(*this).count(); }

i32 ListBox::GetCurrentIndex() const {
  const std::vector<i32> rows = selected_rows(*this);
  return rows.empty() ? kNone : rows.front();
}

std::string ListBox::GetCurrentString() const {
  // With nothing selected, kNone must name no row, so that item() gives null and the result is
  // empty.
  const QListWidgetItem* line = widget_as<List>(*this).item(GetCurrentIndex());
  return line == nullptr ? "" : host::from_qstring(line->text()).value_or("");
}

void ListBox::ChangeCurrentIndex(i32 index) {
  quietly(*this,
          [&](List& list) { list.setCurrentRow(index, QItemSelectionModel::ClearAndSelect); });
}

std::vector<i32> MultiSelListBox::GetSelection() const { return selected_rows(*this); }

void MultiSelListBox::ClearSelection() {
  quietly(*this, [](List& list) { list.clearSelection(); });
}

void MultiSelListBox::Select(i32 index) {
  // Adds to the selection, where ChangeCurrentIndex replaces it; the keyboard's current row moves
  // along too.
  quietly(*this, [&](List& list) { list.setCurrentRow(index, QItemSelectionModel::Select); });
}

}  // namespace kit
