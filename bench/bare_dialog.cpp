// The peer for the installer's start-up time and memory.

#include <QApplication>
#include <QDialog>
#include <QPushButton>

int main(int argc, char** argv) {
  const QApplication application(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle("Bare dialog");
  const QPushButton button("OK", &dialog);
  return dialog.exec();
}
