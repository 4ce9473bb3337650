// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the main window at their places: positions and sizes in pixels relative
// to the parent, texts, hints, edit lengths and the tab order.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "display/Colour.h"
#include "display/Graph.h"
#include "display/PaintBox.h"
#include "display/Thermometer.h"
#include "display/ThermometerScale.h"
#include "display/ValuePanel.h"
#include "shell/MainWindow.h"
#include "widgets/Panel.h"
#include "widgets/UpDown.h"

namespace qm52::shell {

namespace {

constexpr int ClientWidth = 641;
constexpr int ClientHeight = 427;
constexpr int EditMaxLength = 5;
constexpr int FrameInset = 2;             // the value panel fills ValueFrame inside its frame
constexpr QPoint GraphOrigin{17, 7};      // of the client area
constexpr QPoint PanelLabelOrigin{8, 6};  // "Min." and its kin inside their panels
constexpr measure::Colour LevelHighDesign = 0x000000FF;  // red until the settings colour it
constexpr measure::Colour LevelLowDesign = 0x00FF0000;   // blue

const QString CurrentHint = QStringLiteral("Текущее значение температуры");

template <class W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Keeps the given place but grows to the right when the text needs more room: the Liberation
// face is a little wider than the font the sizes were made for.
template <class W>
W* FitText(W* widget) {
    widget->resize(std::max(widget->width(), widget->sizeHint().width()), widget->height());
    return widget;
}

QLabel* ColouredLabel(const QString& text, measure::Colour colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    MainWindow::SetLabelColour(label, colour);
    return label;
}

QLineEdit* Edit(const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setMaxLength(EditMaxLength);
    // Opaque: a blink of the caret then repaints the caret's pixels only, not the group box
    // beneath them too (whose frame the style draws anew from a picture each time). Its
    // corners get the window colour, which the group box has there anyway.
    edit->setAutoFillBackground(true);
    return edit;
}

Panel* ValueField(const QString& caption, const QString& text, const QString& hint,
                  QWidget* parent) {
    auto* panel = new Panel(parent);
    panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panel->setText(text);
    panel->setToolTip(hint);
    auto* label = new QLabel(caption, panel);
    label->move(PanelLabelOrigin);
    label->adjustSize();
    return panel;
}

}  // namespace

void MainWindow::SetLabelColour(QLabel* label, measure::Colour colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, display::ToQColor(colour));
    label->setPalette(palette);
}

void MainWindow::CreateControls() {
    m_clientArea = new display::PaintBox(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    m_clientArea->setFixedSize(ClientWidth, ClientHeight);
    QPalette background = m_clientArea->palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    m_clientArea->setPalette(background);
    m_clientArea->setAutoFillBackground(true);
    setCentralWidget(m_clientArea);
    QWidget* client = m_clientArea;

    Bevel1 = Place(new QFrame(client), "Bevel1", 8, 0, 625, 233);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_graphView = Place(new display::PaintBox(client), "Graph", GraphOrigin.x(), GraphOrigin.y(),
                        display::GraphWidth, display::GraphHeight);
    m_graphView->setAttribute(Qt::WA_OpaquePaintEvent);

    ValueFrame = Place(new QFrame(client), "ValueFrame", 112, 240, 281, 145);
    ValueFrame->setFrameStyle(QFrame::Box | QFrame::Raised);
    ValueFrame->setToolTip(CurrentHint);
    m_panelView = Place(new display::PaintBox(ValueFrame), "ValuePanel", FrameInset, FrameInset,
                        display::PanelWidth, display::PanelHeight);
    m_panelView->setAttribute(Qt::WA_OpaquePaintEvent);

    ScaleGroup = Place(new QGroupBox(QStringLiteral("Edit scale front, °C"), client), "ScaleGroup",
                       408, 235, 105, 91);
    AutoScale = FitText(
        Place(new QCheckBox(QStringLiteral("Autoscale"), ScaleGroup), "AutoScale", 8, 16, 73, 17));
    ScaleHighLabel =
        FitText(Place(ColouredLabel(QStringLiteral("high"), LevelHighDesign, ScaleGroup),
                      "ScaleHighLabel", 12, 42, 20, 13));
    ScaleHighEdit = Place(Edit(QStringLiteral("125"), ScaleGroup), "ScaleHighEdit", 36, 38, 41, 21);
    ScaleHighSpin = Place(new UpDown(ScaleGroup), "ScaleHighSpin", 77, 38, 16, 21);
    ScaleLowLabel = FitText(Place(ColouredLabel(QStringLiteral("low"), LevelLowDesign, ScaleGroup),
                                  "ScaleLowLabel", 12, 66, 16, 13));
    ScaleLowEdit = Place(Edit(QStringLiteral("-55"), ScaleGroup), "ScaleLowEdit", 36, 62, 41, 21);
    ScaleLowSpin = Place(new UpDown(ScaleGroup), "ScaleLowSpin", 77, 62, 16, 21);

    LevelGroup = Place(new QGroupBox(QStringLiteral("Admission t, °C"), client), "LevelGroup", 408,
                       328, 105, 89);
    ControlT = FitText(Place(new QCheckBox(QStringLiteral("Enable control"), LevelGroup),
                             "ControlT", 8, 14, 89, 17));
    LevelHighLabel =
        FitText(Place(ColouredLabel(QStringLiteral("high"), LevelHighDesign, LevelGroup),
                      "LevelHighLabel", 8, 40, 20, 13));
    LevelHighEdit = Place(Edit(QStringLiteral("0"), LevelGroup), "LevelHighEdit", 32, 36, 41, 21);
    LevelHighSpin = Place(new UpDown(LevelGroup), "LevelHighSpin", 73, 36, 16, 21);
    LevelLowLabel = FitText(Place(ColouredLabel(QStringLiteral("low"), LevelLowDesign, LevelGroup),
                                  "LevelLowLabel", 8, 64, 16, 13));
    LevelLowEdit = Place(Edit(QStringLiteral("0"), LevelGroup), "LevelLowEdit", 32, 60, 41, 21);
    LevelLowSpin = Place(new UpDown(LevelGroup), "LevelLowSpin", 73, 60, 16, 21);

    StartButton =
        Place(new QPushButton(QStringLiteral("&Start"), client), "StartButton", 544, 264, 75, 25);
    ExitButton =
        Place(new QPushButton(QStringLiteral("&Exit"), client), "ExitButton", 544, 360, 75, 25);

    MinimumField = Place(ValueField(QStringLiteral("Min."), QStringLiteral("- - - °C  "),
                                    QStringLiteral("Минимальное значение температуры"), client),
                         "MinimumField", 112, 392, 89, 25);
    AverageField = Place(ValueField(QStringLiteral("Avrg."), QStringLiteral("- - - °C  "),
                                    QStringLiteral("Среднее значение температуры"), client),
                         "AverageField", 208, 392, 89, 25);
    MaximumField = Place(ValueField(QStringLiteral("Max."), QStringLiteral("- - -  °C  "),
                                    QStringLiteral("Максимальное значение температуры"), client),
                         "MaximumField", 304, 392, 89, 25);

    ThermometerPanel = Place(new Panel(client), "ThermometerPanel", 8, 240, 89, 177);
    ThermometerPanel->setToolTip(CurrentHint);
    ThermBG = Place(new display::PaintBox(ThermometerPanel), "ThermBG", 18, 10, display::ScaleWidth,
                    display::ScaleHeight);
    ThermBG->SetImage(display::ThermometerScale(devicePixelRatioF()));
    ThermometerView = Place(new display::PaintBox(ThermometerPanel), "ThermometerView", 8, 10,
                            display::ThermWidth, display::ThermHeight);

    // Form first, then inside each group box: low edit, high edit, check box (the up-downs
    // take no focus).
    setTabOrder(StartButton, ExitButton);
    setTabOrder(ExitButton, ScaleLowEdit);
    setTabOrder(ScaleLowEdit, ScaleHighEdit);
    setTabOrder(ScaleHighEdit, AutoScale);
    setTabOrder(AutoScale, LevelLowEdit);
    setTabOrder(LevelLowEdit, LevelHighEdit);
    setTabOrder(LevelHighEdit, ControlT);
    StartButton->setFocus();
}

}  // namespace qm52::shell
