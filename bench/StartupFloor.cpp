// SPDX-License-Identifier: GPL-3.0-or-later
// A plain Qt Widgets window built with the program's flags: what any such program takes to
// show its first window here, the floor beneath the start-up benchmark's QM52 numbers.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Start-up floor"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("21.5 °C"), &window));
    window.show();
    return app.exec();
}
