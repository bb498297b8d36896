/*
 * Turns a template's items into child widgets of a dialog. For each item add_items makes the
 * widget for its kind, names it by its id so that a control can be bound to it later, places it
 * and enters it in the dialog with its group and tab styles. The order of the items matters,
 * because a text's mnemonic leads to the item right after it.
 */
#include "items.h"

#include <QLabel>
#include <QPainter>

#include "canvas.h"
#include "fields.h"
#include "host/display.h"
#include "lists.h"

namespace kit {
namespace {

// A template gives an entry field's text area; this many units lie around it.
constexpr Dimension kFieldMargin{2, 2};

// A text of one line that is too long loses the middle of the path in it, or else its own.
class Text : public QLabel {
 public:
  Text(host::Dialog& dialog, const DialogItem& item) : QLabel(&dialog) {
    setTextFormat(Qt::PlainText);
    setWordWrap((item.style & DT_WORDBREAK) != 0);
    setAlignment(Qt::AlignTop | ((item.style & DT_CENTER) != 0 ? Qt::AlignHCenter : Qt::AlignLeft));
    setText(host::to_qstring(item.text));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QFontMetrics font = fontMetrics();
    if (wordWrap() || font.horizontalAdvance(text()) <= width()) return QLabel::paintEvent(event);
    // The part up to the first backslash is kept and the rest loses its middle, so "Copy
    // C:\docs\old\may.txt" always begins with "Copy C:\". Without a backslash indexOf gives -1,
    // the head is empty and the whole text is shortened.
    const QString head = text().left(text().indexOf('\\') + 1);
    const int room = width() - font.horizontalAdvance(head);
    const QString shown = head + font.elidedText(text().mid(head.size()), Qt::ElideMiddle, room);
    // Only what is drawn is shortened; text() still gives all of it.
    QPainter(this).drawText(rect(), static_cast<int>(alignment()), shown);
  }
};

QWidget* make_frame(host::Dialog& dialog) {
  auto* frame = new QFrame(&dialog);
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  return frame;
}

QWidget* make_button(host::Dialog& dialog, const DialogItem& item) {
  auto* button = new host::Button(dialog, item.id);
  button->set_label(item.text);
  button->set_preferred((item.style & BS_DEFAULT) != 0);
  if ((item.style & BS_NOPOINTERFOCUS) != 0) button->setFocusPolicy(Qt::TabFocus);
  return button;
}

QWidget* make_widget(host::Dialog& dialog, const DialogItem& item) {
  switch (item.kind) {
    case ItemKind::kText: return new Text(dialog, item);
    case ItemKind::kFrame: return make_frame(dialog);
    case ItemKind::kButton: return make_button(dialog, item);
    case ItemKind::kEntryField: return make_entry_field(dialog, item.text);
    case ItemKind::kMultiLineEdit: return make_multi_line_field(dialog, item.text);
    case ItemKind::kListBox: return make_list(dialog, item.style);
  }
  // With no default label, a compiler can warn of an ItemKind that has no case.
  Q_UNREACHABLE();
}

QRect area_of(const host::Dialog& dialog, const DialogItem& item, const DialogUnits& units) {
  const QRect area = to_rect(dialog, units.to_pels(item.position), units.to_pels(item.size));
  if (item.kind != ItemKind::kEntryField) return area;
  // The margin lies outside the area that the template gives. At 2 pels a unit, a field 40 units
  // wide takes 80 + 2 * 4 = 88 pels.
  const auto [across, up] = units.to_pels(kFieldMargin);
  return area + QMargins(across, up, across, up);
}

// The mnemonic of a text leads to the item after it.
void lead_to(QLabel& label, const char* text, QWidget& next) {
  // A text without ~ gets no buddy, and QLabel then shows an & in it as it stands.
  if (!label.text().contains('~')) return;
  label.setText(host::with_mnemonic(text));
  label.setBuddy(&next);
}

}  // namespace

void add_items(host::Dialog& dialog, std::span<const DialogItem> items, const DialogUnits& units) {
  QLabel* label = nullptr;
  const char* label_text = nullptr;
  for (const DialogItem& item : items) {
    QWidget* widget = make_widget(dialog, item);
    widget->setObjectName(QString::number(item.id));
    widget->setGeometry(area_of(dialog, item, units));
    // Children otherwise appear together with their dialog; an explicit hide holds this one back.
    if ((item.style & WS_HIDDEN) != 0) widget->hide();
    dialog.add_control(*widget, (item.style & WS_GROUP) != 0, (item.style & WS_TABSTOP) != 0);

    // Done one round later, because the widget that the label leads to does not exist before.
    if (label != nullptr) lead_to(*label, label_text, *widget);
    // Null unless this item is a text, so a label never reaches past the next item.
    label = qobject_cast<QLabel*>(widget);
    label_text = item.text;
  }
}

}  // namespace kit
