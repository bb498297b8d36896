/*
 * Makes the single-line and multi-line fields and keeps their text within the code page and a
 * limit in bytes. The entry field corrects its input in a validator, before it is accepted; the
 * multi-line field does so after the change, when textChanged calls check_change. Both rely on
 * Field::restrict. Inside, a line feed alone ends a line, but it counts as two bytes because
 * GetText turns it into CR LF.
 */
#include "fields.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

#include "focus_frame.h"
#include "host/display.h"
#include "native.h"

namespace kit {
namespace {

// The bytes that a character takes in the text which the program gets; 0 when it cannot be there.
qsizetype bytes_of(QChar character) {
  if (character == '\n') return 2;
  if (character.isSurrogate() || (character < ' ' && character != '\t')) return 0;
  return std::ssize(host::from_qstring(character).value_or(""));
}

// As much of the text as there is room for; the room shrinks by it.
QString take(const QString& text, qsizetype& room) {
  QString taken;
  for (const QChar character : text) {
    const qsizetype bytes = bytes_of(character);
    // Stops at the first character that does not fit, and does not go on to smaller ones. With
    // room for 3 bytes, "a", a line feed and "b" keep the first two.
    if (bytes > room) break;
    if (bytes != 0) taken += character;
    room -= bytes;
  }
  return taken;
}

class EntryField : public QLineEdit, public Field {
 public:
  explicit EntryField(QWidget& dialog) : QLineEdit(&dialog) { setValidator(new Validator(*this)); }

  QString content() const override { return text(); }
  void set_content(const QString& text) override { setText(text); }

 private:
  class Validator : public QValidator {
   public:
    explicit Validator(EntryField& field) : QValidator(&field), field_(field) {}

    State validate(QString& text, int& cursor) const override {
      // A line that is pasted often brings its end along.
      cursor -= text.left(cursor).count('\n');
      field_.restrict(text.remove('\n'), cursor);
      // The text has been corrected in place; Invalid would make the line edit refuse the input as
      // a whole.
      return Acceptable;
    }

   private:
    const EntryField& field_;
  };
};

class MultiLineField : public FocusFrame<QPlainTextEdit>, public Field {
 public:
  explicit MultiLineField(QWidget& dialog) : FocusFrame(&dialog) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, [this] { check_change(); });
  }

  QString content() const override { return toPlainText(); }

  void set_content(const QString& text) override {
    QString held = text;
    int end = held.size();
    // Restricted beforehand, so that check_change finds nothing to correct after setPlainText.
    restrict(held, end);
    setPlainText(held);
  }

 private:
  void check_change() {
    QString text = content();
    int position = textCursor().position();
    restrict(text, position);
    // undo and insertText both emit textChanged and so lead back here; a text that is already
    // right ends the recursion.
    if (text == content()) return;
    undo();  // so that the user's Undo never brings back what was refused
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.setPosition(position);
    setTextCursor(cursor);
  }
};

template <typename Widget>
QWidget* make_field(QWidget& dialog, std::string_view text) {
  auto* field = new Widget(dialog);
  field->set_content(host::to_qstring(text));
  return field;
}

}  // namespace

void Field::set_limit(u32 bytes) {
  const QString held = content();
  // The limit is set first, since set_content restricts the text by it again.
  qsizetype room = limit_ = bytes;
  set_content(take(held, room));
}

void Field::restrict(QString& text, int& cursor) const {
  qsizetype room = limit_;
  // What follows the cursor gets its room first. With a limit of 5, "abcXYde" and the cursor at 5,
  // "de" takes 2 bytes and "abc" the other 3, so the text is "abcde" and the cursor 3.
  const QString after = take(text.mid(cursor), room);
  const QString before = take(text.left(cursor), room);
  text = before + after;
  cursor = before.size();
}

QWidget* make_entry_field(QWidget& dialog, std::string_view text) {
  return make_field<EntryField>(dialog, text);
}

QWidget* make_multi_line_field(QWidget& dialog, std::string_view text) {
  return make_field<MultiLineField>(dialog, text);
}

std::string Edit::GetText() const {
  return host::from_qstring(widget_as<Field>(*this).content().replace('\n', "\r\n")).value_or("");
}

void Edit::SetTextLimit(u32 length) { widget_as<Field>(*this).set_limit(length); }

void SingleLineEdit::Select(u32 count) {
  auto& field = widget_as<QLineEdit>(*this);
  // The smaller value also keeps a huge count from becoming a negative length.
  field.setSelection(0, std::min<qsizetype>(count, field.text().size()));
}

}  // namespace kit
